// The global state object named without its parts, for code that passes m_app on whole, keeps
// a pointer to it or asks whether it exists, and reaches no member itself.
#pragma once

class CLvGlobal;

// The one instance. It exists between CLvGlobal::Create() and CLvGlobal::Destroy().
extern CLvGlobal& m_app;

// CLvGlobal::Exists() for code that does not include the whole class.
bool Lv_GlobalExists();
