/*
 * Turns pane specs into live pane trees. Factories and layout builders wait in three process-wide
 * maps keyed by ID, where a later registration replaces an earlier one and a failed lookup throws.
 * A build fetches the spec, sets the default view and commander that new panes read, then makes
 * each pane, its attachments and its sub-panes in turn. Classes and layouts must therefore be
 * registered before the first build that names them.
 */
#include "UReanimator.h"

#include <map>
#include <memory>

#include "LBroadcaster.h"
#include "LCommander.h"
#include "LListener.h"
#include "LView.h"
#include "LWindow.h"
#include "URegistrar.h"

namespace
{
std::map<ClassIDT, URegistrar::PaneFactory>& PaneFactories()
{
    static std::map<ClassIDT, URegistrar::PaneFactory> map;
    return map;
}
std::map<ClassIDT, URegistrar::AttachmentFactory>& AttachmentFactories()
{
    static std::map<ClassIDT, URegistrar::AttachmentFactory> map;
    return map;
}
std::map<ResIDT, UReanimator::LayoutBuilder>& Layouts()
{
    static std::map<ResIDT, UReanimator::LayoutBuilder> map;
    return map;
}

// Restores the build context however the build ends.
class StBuildContext
{
public:
    // Reads the defaults before the build changes them, so a build started inside another one
    // hands the outer build its own values back.
    StBuildContext() : m_pView(LPane::GetDefaultView()), m_pCommander(LCommander::GetDefaultCommander()) {}
    ~StBuildContext()
    {
        LPane::SetDefaultView(m_pView);
        LCommander::SetDefaultCommander(m_pCommander);
    }
    StBuildContext(const StBuildContext&) = delete;
    StBuildContext& operator=(const StBuildContext&) = delete;

private:
    LView* m_pView;
    LCommander* m_pCommander;
};

// Works depth first: a pane is made, gets its attachments, then its sub-panes, and is finished
// last, so FinishCreate runs from the leaves up. An exception passes through the inner levels
// untouched, and only the call with bTop set deletes, which keeps a pane from being deleted twice.
LPane* BuildTree(const SPaneSpec& spec, LView* superView, LCommander* superCommander, bool bTop)
{
    // Set on each call because the previous sibling may have left its own values: after a sub-view
    // with children, the default view is still that sub-view or one deeper down.
    LPane::SetDefaultView(superView);
    LCommander::SetDefaultCommander(superCommander);
    LPane* pane = URegistrar::CreatePane(spec);
    try
    {
        for (const SPaneSpec& a : spec.arrAttachments)
            pane->AddAttachment(URegistrar::CreateAttachment(a));
        if (auto* view = dynamic_cast<LView*>(pane))
        {
            // A window becomes the commander of its sub-panes; a plain view passes on the one it
            // was given.
            LCommander* commander = superCommander;
            if (auto* window = dynamic_cast<LWindow*>(view))
                commander = window;
            for (const SPaneSpec& sub : spec.arrSubPanes)
                BuildTree(sub, view, commander, false);
        }
        pane->FinishCreate();
    }
    catch (...)
    {
        // Deleting the top pane deletes every sub-pane built so far.
        if (bTop)
            delete pane;
        throw;
    }
    return pane;
}
} // namespace

void URegistrar::RegisterPaneFactory(ClassIDT id, PaneFactory factory)
{
    PaneFactories()[id] = std::move(factory);
}

void URegistrar::RegisterAttachmentFactory(ClassIDT id, AttachmentFactory factory)
{
    AttachmentFactories()[id] = std::move(factory);
}

bool URegistrar::IsRegistered(ClassIDT id)
{
    return PaneFactories().count(id) != 0 || AttachmentFactories().count(id) != 0;
}

LPane* URegistrar::CreatePane(const SPaneSpec& spec)
{
    const auto it = PaneFactories().find(spec.nClassID);
    if (it == PaneFactories().end())
        throw LException(err_NilPointer, "pane class '" + LvFourCCToString(spec.nClassID) + "'");
    return it->second(spec);
}

LAttachment* URegistrar::CreateAttachment(const SPaneSpec& spec)
{
    const auto it = AttachmentFactories().find(spec.nClassID);
    if (it == AttachmentFactories().end())
        throw LException(err_NilPointer, "attachment class '" + LvFourCCToString(spec.nClassID) + "'");
    return it->second(spec);
}

void UReanimator::RegisterLayout(ResIDT resID, LayoutBuilder builder)
{
    Layouts()[resID] = std::move(builder);
}

bool UReanimator::HasLayout(ResIDT resID)
{
    return Layouts().count(resID) != 0;
}

SPaneSpec UReanimator::GetLayout(ResIDT resID)
{
    const auto it = Layouts().find(resID);
    if (it == Layouts().end())
        throw LException(err_NilPointer, "layout " + std::to_string(resID));
    // The builder runs on each request, so callers get a fresh spec they may change.
    return it->second();
}

LPane* UReanimator::ReadObjects(ResIDT resID, LCommander* superCommander, LView* superView)
{
    return BuildPanes(GetLayout(resID), superCommander, superView);
}

LPane* UReanimator::BuildPanes(const SPaneSpec& spec, LCommander* superCommander, LView* superView)
{
    StBuildContext context;
    return BuildTree(spec, superView, superCommander, true);
}

void UReanimator::LinkListenerToControls(LListener* listener, LView* view)
{
    for (LPane* sub : view->GetSubPanes())
    {
        if (auto* b = dynamic_cast<LBroadcaster*>(sub))
            b->AddListener(listener);
        if (auto* v = dynamic_cast<LView*>(sub))
            LinkListenerToControls(listener, v);
    }
}

// Lives here because the header only forward-declares LPane, and deleting an incomplete type there
// would not run its destructor.
void UReanimator::DeletePane(LPane* pane)
{
    delete pane;
}
