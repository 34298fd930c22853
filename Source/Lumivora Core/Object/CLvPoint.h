// A point on the stage in whole pixels, as the stage hands a mouse location to the scene
// objects' hit tests (already in the object's layer coordinates).
#pragma once

struct CLvPoint
{
    int x = 0;
    int y = 0;
};
