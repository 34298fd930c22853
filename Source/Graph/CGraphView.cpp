#include "CGraphView.h"

#include <GL/gl.h>

CGraphView::CGraphView(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : GLView(spec, super, superCommander)
{
}

void CGraphView::DrawGL()
{
    glClearColor(0.18f, 0.18f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
}
