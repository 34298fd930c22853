/*
 * Draws a picture clipped at the view's left and bottom edges by having OpenGL skip source columns
 * and rows, then sets the unpack state back to zero.
 */
#include "LvPixelDrawing.h"

#include "LvGL.h"

void Lv_DrawPixelsClipped(const unsigned char* pixels, int width, int height, int x, int y, int xLimit,
                          int yLimit, float zoom)
{
    // With x = -3 and xLimit = 0 this skips 4 columns, so drawing starts at 1.
    const int skipX = x <= xLimit ? xLimit - x + 1 : 0;
    const int skipRows = y >= yLimit ? y - yLimit + 1 : 0;
    if (pixels == nullptr || skipX >= width || skipRows >= height)
        return;
    if (skipX > 0 || skipRows > 0)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipX);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glRasterPos2i(x + skipX, y - skipRows);
    glPixelZoom(zoom, zoom);
    glDrawPixels(width - skipX, height - skipRows, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}
