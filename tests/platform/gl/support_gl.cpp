/*
 * Prepares a pixel-exact projection and draws a repeatable scene of blended rectangles. The scene
 * depends only on its arguments, so the same sub-frame gives the same picture each time.
 */
#include "support_gl.h"

#include <cstdlib>

void ForgetDisplays()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

void PixelProjection(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawRect(int x0, int y0, int x1, int y1, RGBA colour)
{
    glColor4ub(colour[0], colour[1], colour[2], colour[3]);
    glRecti(x0, y0, x1, y1);
}

void DrawMovingScene(int subFrame, int width, int height)
{
    glClearColor(0.1f, 0.1f, 0.15f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // Each sub-frame moves the scene 9 pixels in x and about half that in y: sub-frame 3 shifts by
    // 27 and 13 before wrapping.
    const int step = 9 * subFrame;
    for (int n = 0; n < 24; ++n)
    {
        // Width and height must exceed 60 for the remainder to work.
        int x = (n * 173 + step) % (width - 60);
        int y = (n * 97 + step / 2) % (height - 60);
        int size = 30 + (n * 37) % 120;
        auto channel = [n](int k) { return static_cast<std::uint8_t>((n * k + 40) % 256); };
        if (n % 3 == 0)
        {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            DrawRect(x, y, x + size, y + size / 2, {channel(71), channel(29), channel(113), 150});
        }
        else
        {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            DrawRect(x, y, x + size, y + size, {channel(53), channel(11), channel(89), 170});
        }
    }
    glDisable(GL_BLEND);
}
