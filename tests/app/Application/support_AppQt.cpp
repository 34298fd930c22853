// The Qt application of the app's test programs, made when the tests start (not when they are
// listed), and only when nobody made one already.

#include <gtest/gtest.h>

#include <QApplication>

#include "UToolkit.h"

namespace {
class AppQtEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    if (QCoreApplication::instance() != nullptr)
      return;
    static int argc = 1;
    static char name[] = "lvapp_tests";
    static char* argv[] = {name, nullptr};
    m_pApp = new QApplication(argc, argv);
    UToolkit::Initialize();
  }
  void TearDown() override
  {
    delete m_pApp;
    m_pApp = nullptr;
  }

private:
  QApplication* m_pApp = nullptr;
};

[[maybe_unused]] ::testing::Environment* const gAppQt = ::testing::AddGlobalTestEnvironment(new AppQtEnvironment);
}
