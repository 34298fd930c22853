#include "CShapeWnd.h"

CShapeWnd::CShapeWnd(const SPaneSpec& spec, LView* super) : LPane(spec, super, nullptr) {}

CShapeWnd::~CShapeWnd() = default;

void CShapeWnd::UpdateTexture(CTexture* frame) { m_pTexture = frame; }
