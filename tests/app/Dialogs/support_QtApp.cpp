#include "support_QtApp.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "CExportDlg.h"
#include "CImportDlg.h"
#include "LDialogBox.h"
#include "UToolkit.h"

namespace
{
class QtAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const bool offscreen = platform != nullptr && std::string(platform) == "offscreen";
        if (QApplication::instance() != nullptr || (!offscreen && std::getenv("DISPLAY") == nullptr))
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

[[maybe_unused]] ::testing::Environment* const kQtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}

bool LvHasQtApp()
{
    return QApplication::instance() != nullptr;
}

void LvRegisterAppDialogs()
{
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    CImportDlg::Register();
    CExportDlg::Register();
}

void LvPickPopupItem(LDialogBox& dlg, PaneIDT popup, int item)
{
    auto* combo = qobject_cast<QComboBox*>(dlg.FindRequiredPane<LPane>(popup)->GetWidget());
    ASSERT_NE(combo, nullptr);
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 1; i < item; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

void LvClickPane(LDialogBox& dlg, PaneIDT pane)
{
    QWidget* widget = dlg.FindRequiredPane<LPane>(pane)->GetWidget();
    // A button's own click: quick mouse clicks in a row at the same spot would be taken for a
    // double click.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->click();
    else
        QTest::mouseClick(widget, Qt::LeftButton);
}
