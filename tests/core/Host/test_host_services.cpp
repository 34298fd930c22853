/*
 * Checks the two implementations of the host services, which answer message boxes, file choosers,
 * key queries, clocks and logging. The scripted one replies from queues filled by the test and
 * records each request, so the tests compare both the answers and the records. The console one
 * replies with fixed defaults and writes the text to a stream, which is read back here. Free
 * functions such as AfxMessageBox and IsPressed go through the currently installed services, so a
 * StHostServices scope must be alive before they are used.
 */
#include "CConsoleHostServices.h"
#include "CScriptedHostServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(ScriptedHostServices, MessageBoxAnswersInOrderThenDefaults)
{
    CScriptedHostServices host;
    StHostServices installed(host);
    // A queued answer overrides the default and is used once, in the order queued. Both are used
    // up by the first two calls, leaving the later two to the defaults.
    host.QueueAnswer(kMsgBoxCancel);
    host.QueueAnswer(kMsgBoxOK);

    EXPECT_EQ(AfxMessageBox("Add 640 x 480 ?", kMsgBoxYesNo), kMsgBoxCancel);
    EXPECT_EQ(AfxMessageBox("second"), kMsgBoxOK);
    // Unscripted: OK for a message, No for a question.
    EXPECT_EQ(AfxMessageBox("error creating blocker bitmap"), kMsgBoxOK);
    // kMsgBoxCancel also serves as the No answer to a yes/no question, so an unscripted question
    // never agrees to something destructive.
    EXPECT_EQ(AfxMessageBox("This will delete all preferences -- continue?", kMsgBoxYesNo), kMsgBoxCancel);

    ASSERT_EQ(host.m_arrMessages.size(), 4u);
    EXPECT_EQ(host.m_arrMessages[0].strText, "Add 640 x 480 ?");
    EXPECT_EQ(host.m_arrMessages[0].nType, kMsgBoxYesNo);
    // The second call passed no type, so this pins the default argument.
    EXPECT_EQ(host.m_arrMessages[1].nType, kMsgBoxOKCancel);
    EXPECT_EQ(host.m_arrMessages[3].nResult, kMsgBoxCancel);
    EXPECT_EQ(host.PendingAnswers(), 0u);
}

TEST(ScriptedHostServices, FileChooserGivesQueuedPathsAndCancels)
{
    CScriptedHostServices host;
    host.QueueFile("/tmp/mask.png");
    host.QueueCancel();

    std::string path = "unchanged";
    EXPECT_EQ(host.GetOneFileWithPreview({0x504E4746u}, path), 0);
    EXPECT_EQ(path, "/tmp/mask.png");
    path = "unchanged";
    // Cancelling returns an error code and must leave the caller's path as it was. A queued cancel
    // and an empty queue look the same to the caller.
    EXPECT_EQ(host.GetOneFileWithPreview({}, path), kUserCanceledErr);
    EXPECT_EQ(host.GetOneFileWithPreview({}, path), kUserCanceledErr) << "empty queue cancels";
    EXPECT_EQ(path, "unchanged");
    ASSERT_EQ(host.m_arrFileRequests.size(), 3u);
    // Requests are recorded whether or not they are cancelled, hence three entries, the first with
    // the type list it was given.
    EXPECT_EQ(host.m_arrFileRequests[0], std::vector<uint32_t>{0x504E4746u});
}

TEST(ScriptedHostServices, ModifiersAndClocks)
{
    CScriptedHostServices host;
    StHostServices installed(host);
    host.SetPressed(kShiftKeyCode, true);
    host.SetPressed(kOptionKeyCode, true);
    // Pressing and then releasing option shows that a key's state can be cleared again, not just
    // set.
    host.SetPressed(kOptionKeyCode, false);
    EXPECT_TRUE(IsPressed(kShiftKeyCode));
    EXPECT_FALSE(IsPressed(kOptionKeyCode));
    EXPECT_FALSE(IsPressed(kCommandKeyCode));
    EXPECT_FALSE(IsPressed(kControlKeyCode));

    host.SetTicks(0xFFFFFFF0u);
    EXPECT_EQ(Lv_GetHostServices().TickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(Lv_GetHostServices().TickCount(), 0xFFFFFFF0u) << "the clock stands still";
    // 0xFFFFFFF0 + 0x20 is 0x100000010, and keeping the low 32 bits leaves 0x10.
    host.AdvanceTicks(0x20);
    EXPECT_EQ(Lv_GetHostServices().TickCount(), 0x10u) << "ticks wrap like a 32-bit count";
    host.SetTime(1234567890);
    EXPECT_EQ(Lv_GetHostServices().Time(), 1234567890);

    Lv_GetHostServices().Log(LvLogLevel::kWarning, "files were relocated");
    ASSERT_EQ(host.m_arrLog.size(), 1u);
    EXPECT_EQ(host.m_arrLog[0].level, LvLogLevel::kWarning);
}

TEST(HostServicesAccessor, ScopesNestAndTheDefaultIsTheConsole)
{
    // Passing null selects the default services, so the test does not depend on what was installed
    // before it.
    Lv_SetHostServices(nullptr);
    EXPECT_NE(dynamic_cast<CConsoleHostServices*>(&Lv_GetHostServices()), nullptr);

    CScriptedHostServices outer, inner;
    {
        StHostServices a(outer);
        {
            StHostServices b(inner);
            EXPECT_EQ(&Lv_GetHostServices(), &inner);
        }
        // Ending the inner scope brings back the outer services rather than the default, so scopes
        // must end in reverse order of their creation.
        EXPECT_EQ(&Lv_GetHostServices(), &outer);
    }
    EXPECT_NE(dynamic_cast<CConsoleHostServices*>(&Lv_GetHostServices()), nullptr);
}

namespace
{

std::string ReadAll(std::FILE* f)
{
    // The stream was just written and stands at its end. Rewinding moves it to the start and is
    // also needed by the C library when switching from writing to reading.
    std::rewind(f);
    std::string out;
    char buf[256];
    size_t n;
    // Appends only the n bytes actually read, since the last block is usually shorter than the
    // buffer.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    return out;
}

} // namespace

TEST(ConsoleHostServices, AnswersDefaultsWithoutAskingAndWritesTheText)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    CConsoleHostServices console(out);

    EXPECT_EQ(console.MessageBox("Error loading image file (000).", kMsgBoxOKCancel), kMsgBoxOK);
    // The message contains a carriage return as its line break; the checks below expect it as a
    // newline in the output and no carriage return left anywhere.
    EXPECT_EQ(console.MessageBox("Save changes?\rAll edits are lost otherwise.", kMsgBoxYesNo),
              kMsgBoxCancel);
    std::string path = "unchanged";
    EXPECT_EQ(console.GetOneFileWithPreview({}, path), kUserCanceledErr);
    EXPECT_EQ(path, "unchanged");
    EXPECT_FALSE(console.IsPressed(kShiftKeyCode));
    console.Log(LvLogLevel::kError, "cannot open library");

    const std::string text = ReadAll(out);
    std::fclose(out);
    EXPECT_NE(text.find("Error loading image file (000).\n[answered OK]"), std::string::npos) << text;
    EXPECT_NE(text.find("Save changes?\nAll edits are lost otherwise.\n[answered No]"), std::string::npos)
        << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("error: cannot open library"), std::string::npos) << text;
}

TEST(ConsoleHostServices, ClocksRunForward)
{
    CConsoleHostServices console;
    const uint32_t t0 = console.TickCount();
    EXPECT_LT(t0, 60u) << "ticks count from the services' creation";
    // Equality is allowed because two quick readings can fall within the same tick.
    EXPECT_GE(console.TickCount(), t0);
    EXPECT_GT(console.Time(), 1600000000);
}
