#pragma once
// Starts the image library once per process with our coder policy (private to platform/media).

namespace lvmedia
{

// Safe to call from any thread, any number of times. Throws MediaError when the coder policy could
// not be installed: the library is then never used.
void EnsureMagick();

} // namespace lvmedia
