// Keyframe text speed, each figure beside its floor: reading 100,000 clipboard rows next to
// std::from_chars over the same numbers, and baking and writing 100,000 rows next to one
// fwrite of the same bytes.
#include "CKeyframeText.h"

#include "CKey.h"
#include "CLvObArray.h"
#include "LvMotionPath.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Also the item count that each benchmark here reports, so their items per second can be compared
// directly.
constexpr int kRows = 100000;

std::vector<SKeyTextRow> Rows()
{
    std::vector<SKeyTextRow> rows;
    // Frame 1 becomes {1, 321.375, -11.625, true}. X runs from 320 to 1662 and Y from -12.5 to
    // 523. Their periods, 977 and 613, share no factor, so no X and Y pair repeats within 100,000
    // rows.
    for (int f = 0; f < kRows; ++f)
        rows.push_back({f, 320.0f + static_cast<float>(f % 977) * 1.375f,
                        -12.5f + static_cast<float>(f % 613) * 0.875f, true});
    return rows;
}

const std::string& ClipboardText()
{
    // Built once, on the first call. Callers fetch it before their timed loop, so the writing is
    // not counted in the reading.
    static const std::string text = CKeyframeText::WriteClipboard(kKeyTextAE6, false, 30, 640, 480, Rows());
    return text;
}

std::span<const uint8_t> Bytes(const std::string& s)
{
    // A view only: s must outlive the span.
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The number fields of the text's rows, as from_chars is handed them.
const std::vector<std::string>& Numbers()
{
    static const std::vector<std::string> numbers = [] {
        std::vector<std::string> out;
        const std::string& text = ClipboardText();
        // The 9 is the length of "Z pixels\r", so the scan starts at the first character after the
        // header line.
        std::size_t at = text.find("Z pixels\r") + 9;
        const std::size_t end = text.find("\r\rEnd");
        std::string cur;
        for (; at < end; ++at)
        {
            const char c = text[at];
            // Any other character ends a number, and a run of separators adds nothing because cur
            // is then empty: "1", tab, "321.375", tab gives two strings.
            if ((c >= '0' && c <= '9') || c == '.' || c == '-')
                cur += c;
            else if (!cur.empty())
                out.push_back(std::move(cur)), cur.clear();
        }
        return out;
    }();
    return numbers;
}

void BM_ReadClipboardRows(benchmark::State& state)
{
    const std::string& text = ClipboardText();
    SKeyTextReadOptions options;
    // The header of this text ends in a Z column, so the reader is told to expect one.
    options.bZColumn = true;
    for (auto _ : state)
    {
        // A new vector on each pass, so its growth is part of the reading time.
        std::vector<SKeyTextValue> values;
        CKeyframeText::ReadClipboard(Bytes(text), options, values);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadClipboardRows)->Unit(benchmark::kMillisecond);

void BM_FromCharsSameNumbers(benchmark::State& state)
{
    const std::vector<std::string>& numbers = Numbers();
    for (auto _ : state)
    {
        double sum = 0;
        for (const std::string& n : numbers)
        {
            double v = 0;
            std::from_chars(n.data(), n.data() + n.size(), v);
            // The sum makes every parsed value count; without it the compiler could drop the
            // parsing.
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counted in rows although each row holds several numbers, to match BM_ReadClipboardRows.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FromCharsSameNumbers)->Unit(benchmark::kMillisecond);

// A curved path of two keys 100,000 frames apart, baked from the evaluated path and written
// as a text file.
void BM_BakeAndWriteRows(benchmark::State& state)
{
    CLvObArray path;
    CKey a, b;
    a.m_nFrame = 0;
    a.m_bLinear = 0;
    a.m_fOutX = 30;
    b.m_nFrame = kRows;
    b.m_fX = 500;
    b.m_fY = -200;
    b.m_bLinear = 0;
    b.m_fInX = -30;
    path.Add(&a);
    path.Add(&b);
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state)
    {
        std::vector<SKeyTextRow> rows;
        // The callback evaluates the curve for the baker, so that cost is timed together with the
        // formatting and the fwrite.
        CKeyframeText::BakePathRows(
            path, 320, 240, [&](int f, float& x, float& y) { Lv_PathPosition(path, f, x, y); }, {}, rows);
        const std::string text = CKeyframeText::WriteFile(false, rows);
        std::fwrite(text.data(), 1, text.size(), sink);
    }
    std::fclose(sink);
    // The path holds the addresses of a and b, which are destroyed before it, so it is emptied
    // while they still exist.
    path.RemoveAll();
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BakeAndWriteRows)->Unit(benchmark::kMillisecond);

void BM_WriteRows(benchmark::State& state)
{
    // Made outside the loop: only formatting and fwrite are timed, which leaves the baking as the
    // main difference from BM_BakeAndWriteRows.
    const std::vector<SKeyTextRow> rows = Rows();
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state)
    {
        const std::string text = CKeyframeText::WriteFile(false, rows);
        std::fwrite(text.data(), 1, text.size(), sink);
    }
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WriteRows)->Unit(benchmark::kMillisecond);

void BM_FwriteSameBytes(benchmark::State& state)
{
    // The same text BM_WriteRows produces, formatted once beforehand, so the loop times fwrite
    // alone.
    const std::string text = CKeyframeText::WriteFile(false, Rows());
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state)
        std::fwrite(text.data(), 1, text.size(), sink);
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
