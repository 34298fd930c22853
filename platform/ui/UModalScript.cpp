/*
 * Holds one process-wide script of queued answers and a record of what was shown. Tests push
 * answers; the modal loop, menus and file dialogs take them from the front, so they must be pushed
 * in the order the dialogs will come up. Taking from an empty queue gives nullopt, and the caller
 * decides what that means. Begin must come before the pushes, because it clears the queues.
 */
#include "UModalScript.h"

#include "LDialogBox.h"
#include "LException.h"

namespace
{
struct SScript
{
    bool bActive = false;
    std::deque<SModalAnswer> answers;
    std::deque<std::pair<ResIDT, int>> menuChoices;
    std::vector<SShownDialog> shown;
    std::deque<SFileAnswer> fileAnswers;
    bool bMenusForPointer = false;
};

SScript& Script()
{
    static SScript script;
    return script;
}

// Walks nested views depth first. Panes without an ID are skipped, though their subpanes are still
// visited; where two panes share an ID, the one visited last keeps the entry.
void CollectTexts(LView& view, std::map<PaneIDT, std::string>& texts)
{
    for (LPane* p : view.GetSubPanes())
    {
        if (p->GetPaneID() != kPaneIDNone)
            texts[p->GetPaneID()] = p->GetDescriptor();
        if (auto* v = dynamic_cast<LView*>(p))
            CollectTexts(*v, texts);
    }
}
} // namespace

void UModalScript::Begin()
{
    // Replaces the whole script, so scripts do not nest: an inner End also ends the outer one.
    Script() = SScript{true, {}, {}, {}, {}, false};
}
void UModalScript::End()
{
    Script() = SScript{};
}
bool UModalScript::IsActive()
{
    return Script().bActive;
}

void UModalScript::PushAnswer(SModalAnswer answer)
{
    Script().answers.push_back(std::move(answer));
}

void UModalScript::PushResult(int result, ResIDT resID)
{
    SModalStep step;
    // The answer has one step and clicks no pane: 101 hands over msg_OK, while 0 or 102 hands over
    // msg_Cancel.
    step.nMessage = result == 101 ? msg_OK : msg_Cancel;
    PushAnswer({resID, {step}});
}

void UModalScript::PushClicks(std::vector<PaneIDT> panes, ResIDT resID)
{
    SModalAnswer answer{resID, {}};
    for (PaneIDT id : panes)
    {
        // One step per pane, in the order given, all within a single answer for a single dialog.
        SModalStep step;
        step.nClickPane = id;
        answer.arrSteps.push_back(step);
    }
    PushAnswer(std::move(answer));
}

std::size_t UModalScript::PendingAnswers()
{
    return Script().answers.size();
}

void UModalScript::PushMenuChoice(ResIDT menuID, int item)
{
    Script().menuChoices.emplace_back(menuID, item);
}
void UModalScript::SetMenusForPointer(bool bForPointer)
{
    Script().bMenusForPointer = bForPointer;
}
bool UModalScript::MenusForPointer()
{
    return Script().bMenusForPointer;
}

const std::vector<SShownDialog>& UModalScript::Shown()
{
    // Refers to the live record: later dialogs add to it and End empties it, so copy what must
    // outlast the script.
    return Script().shown;
}

std::optional<SModalAnswer> UModalScript::TakeAnswer(ResIDT resID)
{
    auto& answers = Script().answers;
    if (answers.empty())
        return std::nullopt;
    SModalAnswer answer = std::move(answers.front());
    answers.pop_front();
    // The answer has already left the queue here, so a mismatch uses it up. An answer pushed for
    // 200 throws when 300 comes up; one with kResIDNone fits either.
    if (answer.nResID != kResIDNone && answer.nResID != resID)
        throw LException(static_cast<ExceptionCode>(LvFourCC("scpt")),
                         "answer for dialog " + std::to_string(answer.nResID) + ", dialog " +
                             std::to_string(resID) + " came up");
    return answer;
}

std::optional<std::pair<ResIDT, int>> UModalScript::TakeMenuChoice()
{
    auto& choices = Script().menuChoices;
    if (choices.empty())
        return std::nullopt;
    const auto choice = choices.front();
    choices.pop_front();
    return choice;
}

void UModalScript::RecordShown(ResIDT resID, LDialogBox& dialog)
{
    // Without a script nothing is recorded, so the list does not grow in normal use.
    if (!IsActive())
        return;
    SShownDialog shown;
    shown.nResID = resID;
    shown.strTitle = dialog.GetTitle();
    // Texts are copied now, so later edits in the dialog do not change the record.
    CollectTexts(dialog, shown.mapTexts);
    Script().shown.push_back(std::move(shown));
}

void UModalScript::PushFileAnswer(SFileAnswer answer)
{
    Script().fileAnswers.push_back(std::move(answer));
}
std::size_t UModalScript::PendingFileAnswers()
{
    return Script().fileAnswers.size();
}

std::optional<SFileAnswer> UModalScript::TakeFileAnswer()
{
    auto& answers = Script().fileAnswers;
    if (answers.empty())
        return std::nullopt;
    SFileAnswer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

void UModalScript::RecordShownFileDialog(ResIDT resID, const std::string& title)
{
    if (!IsActive())
        return;
    SShownDialog shown;
    shown.nResID = resID;
    shown.strTitle = title;
    Script().shown.push_back(std::move(shown));
}
