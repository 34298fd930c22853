#pragma once
// Views built from layouts registered under resource IDs. A layout is written in code,
// one builder per resource ID; each pane of it is made by the class registered under its
// class ID, and every pane gets FinishCreateSelf once all of its sub-panes exist.

#include <functional>

#include "LException.h"
#include "LPaneSpec.h"

class LCommander;
class LListener;
class LPane;
class LView;

class UReanimator
{
public:
    using LayoutBuilder = std::function<SPaneSpec()>;

    static void RegisterLayout(ResIDT resID, LayoutBuilder builder);
    static bool HasLayout(ResIDT resID);
    static SPaneSpec GetLayout(ResIDT resID); // "nilP" when none is registered

    // Builds the layout; its top pane goes into superView (none for a window) and takes
    // superCommander as its commander. A failure part-way destroys what was built.
    static LPane* ReadObjects(ResIDT resID, LCommander* superCommander, LView* superView = nullptr);
    static LPane* BuildPanes(const SPaneSpec& spec, LCommander* superCommander, LView* superView = nullptr);

    template <class T>
    static T* CreateView(ResIDT resID, LCommander* superCommander, LView* superView = nullptr)
    {
        LPane* pane = ReadObjects(resID, superCommander, superView);
        T* view = dynamic_cast<T*>(pane);
        if (view == nullptr)
        {
            DeletePane(pane);
            throw LException(err_NilPointer, "layout of another class");
        }
        return view;
    }

    // Links a listener to every control (broadcaster) inside a view.
    static void LinkListenerToControls(LListener* listener, LView* view);

private:
    static void DeletePane(LPane* pane);
};
