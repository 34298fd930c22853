#pragma once
// Basic types of the pane toolkit: four-character codes, IDs and the event record that
// periodicals, trackers and click handlers receive.

#include <cstdint>
#include <string>
#include <string_view>

#include <QPoint>

#include "Utf8Text.h"

// A four-character code is the big-endian packing of its four characters; blanks are
// characters like any other, so 'MOV ' and 'MOV' are different codes.
using FourCharCode = std::uint32_t;
using PaneIDT = FourCharCode;
using ClassIDT = FourCharCode;
using MessageT = std::int32_t;
using CommandT = std::int32_t;
using ResIDT = std::int16_t;
using ExceptionCode = std::int32_t;

constexpr FourCharCode LvFourCC(const char (&s)[5])
{
    return (FourCharCode(static_cast<unsigned char>(s[0])) << 24) |
           (FourCharCode(static_cast<unsigned char>(s[1])) << 16) |
           (FourCharCode(static_cast<unsigned char>(s[2])) << 8) |
           FourCharCode(static_cast<unsigned char>(s[3]));
}

// Codes read at run time (resource data, user text): shorter text is padded with blanks,
// longer text keeps its first four characters.
FourCharCode LvFourCCFromString(std::string_view text);
std::string LvFourCCToString(FourCharCode code);

constexpr PaneIDT kPaneIDNone = 0;
constexpr ResIDT kResIDNone = 0;

// Messages that the toolkit itself sends to attachments and listeners.
constexpr MessageT msg_Nothing = 0;
constexpr MessageT msg_AnyMessage = -1;
constexpr MessageT msg_Click = 300;
constexpr MessageT msg_ContextClick = 301;
constexpr MessageT msg_KeyPress = 302;
constexpr MessageT msg_OK = static_cast<MessageT>(LvFourCC("save"));
constexpr MessageT msg_Cancel = static_cast<MessageT>(LvFourCC("canx"));

constexpr CommandT cmd_Nothing = 0;
constexpr CommandT cmd_UseMenuItem = -1; // the item's command is synthesised from its position
constexpr CommandT cmd_Cut = 12;
constexpr CommandT cmd_Copy = 13;

// Mark characters of command status answers.
constexpr std::uint16_t kCheckMarkChar = 18;
constexpr std::uint16_t kNoMarkChar = 32;

// Event kinds the trackers look at.
constexpr std::uint16_t kNullEvent = 0;
constexpr std::uint16_t kMouseDownEvent = 1;
constexpr std::uint16_t kMouseUpEvent = 2;
constexpr std::uint16_t kKeyDownEvent = 3;
constexpr std::uint16_t kHighLevelEvent = 23;

struct EventRecord
{
    std::uint16_t what = kNullEvent;
    std::uint32_t message = 0;
    std::uint32_t when = 0;      // ticks
    QPoint where;                // global screen coordinates
    std::uint16_t modifiers = 0; // UModifiers key mask
};

struct SMouseDownEvent
{
    QPoint whereLocal; // in the clicked pane
    QPoint wherePort;  // in the pane's window
    EventRecord macEvent;
    int nButton = 1; // 1 left, 2 right, 3 middle; 0 none (a menu asked for by key)
};

// Key press routed along the commander chain.
struct SKeyEvent
{
    int nKey = 0;        // Qt::Key value
    std::string strText; // UTF-8 text the key produces, possibly empty
    std::uint16_t modifiers = 0;
};
