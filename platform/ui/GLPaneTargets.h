#pragma once
// The drawing targets behind an OpenGL pane beyond its own colour buffer. A pane draws into
// the framebuffer its widget gives it, which has no accumulation buffer; the OpenGL layer's
// emulation (a floating-point framebuffer that ACCUM and RETURN blend into and back out
// of) plugs in here so that motion blur works in a pane as it does off-screen.

class GLPaneTargets
{
public:
  virtual ~GLPaneTargets() = default;

  // The pane's context is current; fbo is where the pane draws, in pixels of that size.
  // Called again whenever the pane's framebuffer changes (resize).
  virtual void Attach(unsigned int fbo, int width, int height) = 0;
  // glAccum's operations (GL_ACCUM, GL_LOAD, GL_RETURN, GL_MULT, GL_ADD) on the emulation.
  virtual void Accum(unsigned int op, float value) = 0;
  virtual void ClearAccum() = 0;
  // The accumulation bits reported to the code that chooses the blur quality.
  virtual int AccumBits() const = 0;
};
