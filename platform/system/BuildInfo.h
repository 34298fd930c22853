// The programs' version and the day their build was configured. Both live in one source the
// build writes, so a new day or version recompiles that file alone instead of every file of
// the programs that show them.
#pragma once

// The project's four-part version, "3.0.0.0".
const char* LvBuildVersion();

// The day the build was configured, "15 Dec 2026".
const char* LvBuildDate();
