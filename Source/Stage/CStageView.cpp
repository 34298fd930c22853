#include "CStageView.h"

#include "CGlowmoteDoc.h"
#include "CLvGlobal.h"

#include <algorithm>

#include <GL/gl.h>

CStageView::CStageView(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : GLView(spec, super, superCommander)
{
    m_model.m_pView = this;
    if (CLvGlobal::Exists() && m_app.m_pDoc != nullptr)
        m_app.m_pDoc->SetModel(&m_model);
}

CStageView::~CStageView()
{
    if (CLvGlobal::Exists() && m_app.m_pDoc != nullptr && m_app.m_pDoc->GetModel() == &m_model)
        m_app.m_pDoc->SetModel(nullptr);
}

QRect CStageView::StageRect() const
{
    const QSize pane = GetFrameSize();
    const int w = std::max(1, m_model.m_nStageWidth);
    const int h = std::max(1, m_model.m_nStageHeight);
    // Fitted with a margin, never enlarged beyond 1:1.
    const double zoom = std::min({1.0, (pane.width() - 20) / double(w), (pane.height() - 20) / double(h)});
    const int sw = std::max(1, int(w * std::max(zoom, 0.01)));
    const int sh = std::max(1, int(h * std::max(zoom, 0.01)));
    return QRect((pane.width() - sw) / 2, (pane.height() - sh) / 2, sw, sh);
}

void CStageView::DrawGL()
{
    const QSize pane = GetFrameSize();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.35f, 0.35f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!CLvGlobal::Exists())
        return;
    const QRect r = StageRect();
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom.
    glScissor(r.x(), pane.height() - r.y() - r.height(), r.width(), r.height());
    glClearColor(m_app.m_nBgRed / 255.0f, m_app.m_nBgGreen / 255.0f, m_app.m_nBgBlue / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFlush();
}

void CStageView::ProjectReplaced(bool)
{
    Refresh();
}
