/*
 * Defines the runtime record of the exception base, whose class name what() returns.
 */
#include "CLvException.h"

LV_IMPLEMENT_DYNAMIC(CLvException, CLvObject)
