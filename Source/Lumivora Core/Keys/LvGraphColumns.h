// What the graph editor shows of one keyed property: its title box, the value axis, the keys
// a reset puts back and the way its keys are drawn. Every property table of the core carries
// one of these per row, so a code's graph columns sit beside its keys and are never a second
// list that can drift from them.
#pragma once

// How the graph's mode draws a code's keys.
enum : int
{
    kGraphModeNone = -1,  // no key array selected
    kGraphModeValue = 0,  // value over frames
    kGraphModePath = 1,   // X/Y path keys on a row
    kGraphModeSlider = 2, // particle-type value on its slider scale
    kGraphModeOnOff = 3,  // on/off spans
    kGraphModeLife = 4,   // value over a particle's life
    kGraphModePoints = 5, // emission-point positions on a row
};

// What the title appends after the name.
enum : char
{
    kGraphShowsNone = '-',
    kGraphShowsStored = 'S',   // curve value times the shown code's scale factor
    kGraphShowsSlider = 'P',   // curve value divided by the code's slider scale
    kGraphShowsPosition = 'X', // the selected object's position pair
};

struct SLvGraphColumns
{
    const char* pszTitle;
    const char* pszUnit;
    char cShows;
    float fScale; // display units per stored unit
    bool bSigned; // the value axis reaches down to minus its top
    int nAxisTop; // in display units
    float fReset; // stored value of the key a reset leaves
    int nMode;
    // Size titles: the form used while the owner's size is not aspect-locked. Code 17: the
    // form for an emitter that is not circular.
    const char* pszAltTitle = nullptr;
    // The form for an area emitter (codes 17 and 18).
    const char* pszAreaTitle = nullptr;
};

// The rows' shorthands, named after what the columns mean rather than after a code.
constexpr SLvGraphColumns Lv_GraphPercent(const char* title, float reset, int top = 3000,
                                          const char* alt = nullptr)
{
    return {title, "%", kGraphShowsStored, 100.0f, false, top, reset, kGraphModeValue, alt};
}
constexpr SLvGraphColumns Lv_GraphPlain(const char* title, float reset, bool bSigned = false,
                                        const char* alt = nullptr)
{
    return {title, "", kGraphShowsStored, 100.0f, bSigned, 3000, reset, kGraphModeValue, alt};
}
constexpr SLvGraphColumns Lv_GraphDegrees(const char* title, const char* unit, float reset, bool bSigned,
                                          int top = 3000)
{
    return {title, unit, kGraphShowsStored, 1.0f, bSigned, top, reset, kGraphModeValue};
}
constexpr SLvGraphColumns Lv_GraphPixels(const char* title, float reset, const char* alt = nullptr,
                                         const char* area = nullptr)
{
    return {title, " pixels", kGraphShowsStored, 1.0f, false, 3000, reset, kGraphModeValue, alt, area};
}
constexpr SLvGraphColumns Lv_GraphOnOff()
{
    return {"Active", "", kGraphShowsNone, 100.0f, false, 3000, 1.0f, kGraphModeOnOff};
}
constexpr SLvGraphColumns Lv_GraphSlider(const char* title, float reset, bool bSigned = false,
                                         const char* alt = nullptr)
{
    return {title, "", kGraphShowsSlider, 100.0f, bSigned, 3000, reset, kGraphModeSlider, alt};
}
constexpr SLvGraphColumns Lv_GraphLife(const char* title, float reset, const char* alt = nullptr)
{
    return {title, " (%)", kGraphShowsNone, 50.0f, false, 3000, reset, kGraphModeLife, alt};
}
