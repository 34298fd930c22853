// The modal windows of LvRenderBatch: options, output type, edit, about and the two
// confirmations. Each is built from its layout when needed and gone when it returns.
#pragma once

#include <optional>
#include <string>

class CRenderBatch;
class LCommander;
class LDialogBox;

// The output-type window; OK stores the chosen type in the batch. False after Cancel.
bool GetOutputType(LCommander* super, CRenderBatch& batch);
// The options window on the batch's option state, for the job's project (its frame range is
// shown where the frames come from the project). False after Cancel; changes made in the
// window before Cancel stay, as they always have.
bool GetOptions(LCommander* super, CRenderBatch& batch, const std::string& strProject = {});
// The "Clear" (bClear) or "Remove" confirmation; true for Yes.
bool GetConfirm(LCommander* super, bool bClear);
// Asked at Quit while a job renders: true for Stop and Quit, false for Cancel.
bool AskStopRender(LCommander* super);
// The edit window filled with text; the edited text after OK, nothing after Cancel.
std::optional<std::string> EditCommand(LCommander* super, const std::string& strText);
// The about window.
void AboutCommand(LCommander* super);

// Enables and shows the options window's controls for the batch's option state.
void UpdateOptionsButtons(LDialogBox& window, const CRenderBatch& batch);
