#pragma once
// Pane and attachment classes registered under four-character class IDs, so that layouts
// can name them.

#include <functional>

#include "LPaneSpec.h"

class LPane;
class LAttachment;

class URegistrar
{
public:
    using PaneFactory = std::function<LPane*(const SPaneSpec&)>;
    using AttachmentFactory = std::function<LAttachment*(const SPaneSpec&)>;

    // T(const SPaneSpec&) builds the pane into LPane::GetDefaultView() (windows: under
    // LCommander::GetDefaultCommander()).
    template <class T>
    static void RegisterClass(ClassIDT id)
    {
        RegisterPaneFactory(id, [](const SPaneSpec& spec) -> LPane* { return new T(spec); });
    }
    template <class T>
    static void RegisterAttachment(ClassIDT id)
    {
        RegisterAttachmentFactory(id, [](const SPaneSpec& spec) -> LAttachment* { return new T(spec); });
    }
    static void RegisterPaneFactory(ClassIDT id, PaneFactory factory);
    static void RegisterAttachmentFactory(ClassIDT id, AttachmentFactory factory);
    static bool IsRegistered(ClassIDT id);

    // "nilP" for a class ID nobody registered.
    static LPane* CreatePane(const SPaneSpec& spec);
    static LAttachment* CreateAttachment(const SPaneSpec& spec);
};
