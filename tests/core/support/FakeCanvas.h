// An in-memory canvas and canvas factory for the core's tests. Pixels live in a
// std::vector; FillBlack is exact, Ellipse fills by a simple GDI-like rule
// (pixel centres inside the inscribed ellipse, the rim in the pen colour),
// and text uses a fixed monospace cell (CellWidth x CellHeight per code
// point). Every call is appended to Log, and the object counts let tests
// check that what was created is deleted and what was selected is put back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "OSError.h"
#include "Types.h"

namespace lumenface::test {

// Shared by a factory and every canvas it makes, so the counts outlive the
// canvases (a renderer deletes its canvas before a test can look at it).
struct TFakeCanvasCounts {
    int Created = 0;               // fonts, brushes and pens created
    int Deleted = 0;               // of those, deleted
    int Selected = 0;              // SelectObject calls
    int BadDeletes = 0;            // deleting 0, a stock object or an unknown handle
    int DeletedWhileSelected = 0;  // deleting an object that is still selected
    int SelectedAtDestroy = 0;     // own objects still selected when the canvas died
    int UnbalancedRestores = 0;    // RestoreState without a matching SaveState
    int LiveCanvases = 0;
    int Live() const { return Created - Deleted; }
};

class TFakeCanvas : public TCanvas {
public:
    enum TKind : std::uintptr_t { kFont = 1, kBrush = 2, kPen = 3 };
    static constexpr TCanvasObject StockFont = (1 << 2) | kFont;
    static constexpr TCanvasObject StockBrush = (2 << 2) | kBrush;  // white, as GDI's default
    static constexpr TCanvasObject StockPen = (3 << 2) | kPen;      // black, as GDI's default
    static TKind KindOf(TCanvasObject o) { return static_cast<TKind>(o & 3); }

    TFakeCanvas(std::int32_t width, std::int32_t height,
                std::shared_ptr<TFakeCanvasCounts> counts = std::make_shared<TFakeCanvasCounts>())
        : Width(width), Height(height),
          Pixels(static_cast<std::size_t>(width > 0 ? width : 0) *
                 static_cast<std::size_t>(height > 0 ? height : 0)),
          Counts(std::move(counts)) {
        ++Counts->LiveCanvases;
    }
    ~TFakeCanvas() override {
        for (TCanvasObject o : {Current.Font, Current.Brush, Current.Pen})
            if (Objects.count(o)) ++Counts->SelectedAtDestroy;
        --Counts->LiveCanvases;
    }

    // --- what tests look at ---
    std::int32_t Width;
    std::int32_t Height;
    std::vector<std::uint32_t> Pixels;
    std::vector<std::string> Log;
    std::shared_ptr<TFakeCanvasCounts> Counts;
    std::int32_t CellWidth = 8;
    std::int32_t CellHeight = 16;
    std::vector<TFontDesc> CreatedFonts;  // in creation order
    // The last CopyTo: its target, position and the frame it copied.
    TCopyTarget CopyTarget = nullptr;
    std::int32_t CopyX = 0;
    std::int32_t CopyY = 0;
    int Copies = 0;
    std::vector<std::uint32_t> LastCopy;
    // Set to make the next CopyTo raise an operating-system error with this code.
    std::optional<int> FailCopy;
    // Every drawing call declares the whole frame as drawn: a renderer on
    // such a canvas clears and blurs as if it knew nothing of where it drew.
    bool NoteWholeFrame = false;
    // Tells where TextOut and Ellipse will draw before they do, as the
    // platform canvases can: a renderer then draws its frames in part.
    bool Predicts = false;

    std::uint32_t& At(std::int32_t x, std::int32_t y) {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x)];
    }
    // Lets a test (or a test face) put its own entries in the same log.
    void Note(std::string entry) { Log.push_back(std::move(entry)); }
    TCanvasObject SelectedFont() const { return Current.Font; }
    TCanvasObject SelectedBrush() const { return Current.Brush; }
    TCanvasObject SelectedPen() const { return Current.Pen; }
    COLORREF TextColor() const { return Current.Text; }
    COLORREF BkColor() const { return Current.Bk; }
    TBkMode BkMode() const { return Current.Mode; }
    std::size_t SavedStates() const { return Saved.size(); }
    // The description of a font this canvas created (nullopt for stock/unknown).
    std::optional<TFontDesc> FontOf(TCanvasObject o) const {
        const auto it = Fonts.find(o);
        if (it == Fonts.end()) return std::nullopt;
        return it->second;
    }
    COLORREF ColorOf(TCanvasObject o) const {
        if (o == StockBrush) return RGB(255, 255, 255);
        if (o == StockPen) return 0;
        const auto it = Objects.find(o);
        return it == Objects.end() ? 0 : it->second;
    }

    // --- TCanvas ---
    TPixelSurface Surface() override { return {Pixels.data(), Width, Height, Width}; }

    void SaveState() override {
        Log.push_back("SaveState");
        Saved.push_back(Current);
    }
    void RestoreState() override {
        Log.push_back("RestoreState");
        if (Saved.empty()) {
            ++Counts->UnbalancedRestores;
            return;
        }
        Current = Saved.back();
        Saved.pop_back();
    }

    TCanvasObject CreateFont(const TFontDesc& desc) override {
        Log.push_back("CreateFont " + std::to_string(desc.Height) + " " +
                      std::to_string(desc.Weight) + " " + desc.FaceName);
        const TCanvasObject o = NewObject(kFont, 0);
        Fonts[o] = desc;
        CreatedFonts.push_back(desc);
        return o;
    }
    TCanvasObject CreateSolidBrush(COLORREF color) override {
        Log.push_back("CreateSolidBrush " + Hex(color));
        return NewObject(kBrush, color);
    }
    TCanvasObject CreatePen(COLORREF color) override {
        Log.push_back("CreatePen " + Hex(color));
        return NewObject(kPen, color);
    }
    TCanvasObject SelectObject(TCanvasObject object) override {
        Log.push_back("SelectObject " + std::to_string(object));
        ++Counts->Selected;
        if (object == 0 || (!Objects.count(object) && !IsStock(object))) return 0;
        TCanvasObject* slot = SlotOf(object);
        const TCanvasObject previous = *slot;
        *slot = object;
        return previous;
    }
    void DeleteObject(TCanvasObject object) override {
        Log.push_back("DeleteObject " + std::to_string(object));
        if (!Objects.count(object)) {
            ++Counts->BadDeletes;
            return;
        }
        if (object == Current.Font || object == Current.Brush || object == Current.Pen)
            ++Counts->DeletedWhileSelected;
        for (const TState& s : Saved)
            if (object == s.Font || object == s.Brush || object == s.Pen)
                ++Counts->DeletedWhileSelected;
        Objects.erase(object);
        Fonts.erase(object);
        ++Counts->Deleted;
    }

    void SetTextColor(COLORREF color) override {
        Log.push_back("SetTextColor " + Hex(color));
        Current.Text = color;
    }
    void SetBkColor(COLORREF color) override {
        Log.push_back("SetBkColor " + Hex(color));
        Current.Bk = color;
    }
    void SetBkMode(TBkMode mode) override {
        Log.push_back(mode == TBkMode::Opaque ? "SetBkMode Opaque" : "SetBkMode Transparent");
        Current.Mode = mode;
    }

    TSize TextExtent(std::string_view text) override {
        Log.push_back("TextExtent " + std::string(text));
        return {CellWidth * CodePoints(text), CellHeight};
    }
    // Each code point is one cell: filled with the background colour when
    // opaque, and (but for blanks) a block inset by one pixel across and two
    // down in the text colour.
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override {
        Log.push_back("TextOut " + std::to_string(x) + " " + std::to_string(y) + " " +
                      std::string(text));
        std::int32_t cellX = x;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if ((c & 0xC0) == 0x80) continue;  // continuation byte
            if (Current.Mode == TBkMode::Opaque)
                Fill({cellX, y, cellX + CellWidth, y + CellHeight}, PixelFromColor(Current.Bk));
            if (c != ' ')
                Fill({cellX + 1, y + 2, cellX + CellWidth - 1, y + CellHeight - 2},
                     PixelFromColor(Current.Text));
            cellX += CellWidth;
        }
        NoteDrawn(TextArea(x, y, text));
    }

    void Ellipse(const TRect& bounds) override {
        Log.push_back("Ellipse " + RectText(bounds));
        TRect b = bounds;
        if (b.Left > b.Right) std::swap(b.Left, b.Right);
        if (b.Top > b.Bottom) std::swap(b.Top, b.Bottom);
        if (b.Right - b.Left < 1 || b.Bottom - b.Top < 1) return;
        NoteDrawn(EllipseArea(bounds));
        const std::uint32_t fill = PixelFromColor(ColorOf(Current.Brush));
        const std::uint32_t rim = PixelFromColor(ColorOf(Current.Pen));
        for (std::int32_t y = std::max(b.Top, 0); y < std::min(b.Bottom, Height); ++y)
            for (std::int32_t x = std::max(b.Left, 0); x < std::min(b.Right, Width); ++x) {
                if (!InEllipse(b, x, y)) continue;
                const bool edge = !InEllipse(b, x - 1, y) || !InEllipse(b, x + 1, y) ||
                                  !InEllipse(b, x, y - 1) || !InEllipse(b, x, y + 1);
                At(x, y) = edge ? rim : fill;
            }
    }

    bool TextBox(std::int32_t x, std::int32_t y, std::string_view text, TRect& box) override {
        box = TextArea(x, y, text);
        return Predicts;
    }
    bool EllipseBox(const TRect& bounds, TRect& box) override {
        box = EllipseArea(bounds);
        return Predicts;
    }
    bool PredictsDrawing() const override { return Predicts; }

    void FillBlack(const TRect& rect) override {
        Log.push_back("FillBlack " + RectText(rect));
        Fill(rect, 0);
    }

    void Flush() override { Log.push_back("Flush"); }

    void CopyTo(TCopyTarget target, std::int32_t x, std::int32_t y) override {
        Log.push_back("CopyTo " + std::to_string(x) + " " + std::to_string(y));
        if (FailCopy) throw EOSError(*FailCopy, "The fake copy failed.");
        CopyTarget = target;
        CopyX = x;
        CopyY = y;
        ++Copies;
        LastCopy = Pixels;
    }

    // Fills the part of the rectangle inside the frame with one pixel value.
    void Fill(const TRect& r, std::uint32_t pixel) {
        for (std::int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, Height); ++y)
            for (std::int32_t x = std::max(r.Left, 0); x < std::min(r.Right, Width); ++x)
                At(x, y) = pixel;
    }

    static std::string RectText(const TRect& r) {
        return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " +
               std::to_string(r.Right) + " " + std::to_string(r.Bottom);
    }

private:
    struct TState {
        TCanvasObject Font = StockFont;
        TCanvasObject Brush = StockBrush;
        TCanvasObject Pen = StockPen;
        COLORREF Text = 0;
        COLORREF Bk = RGB(255, 255, 255);
        TBkMode Mode = TBkMode::Opaque;
    };

    // The boxes TextOut and Ellipse note: the cells, the bounds (nothing
    // for an ellipse too thin to draw), or the whole frame.
    TRect TextArea(std::int32_t x, std::int32_t y, std::string_view text) const {
        if (NoteWholeFrame) return {0, 0, Width, Height};
        return {x, y, x + CellWidth * CodePoints(text), y + CellHeight};
    }
    TRect EllipseArea(const TRect& bounds) const {
        TRect b = bounds;
        if (b.Left > b.Right) std::swap(b.Left, b.Right);
        if (b.Top > b.Bottom) std::swap(b.Top, b.Bottom);
        if (b.Right - b.Left < 1 || b.Bottom - b.Top < 1) return {0, 0, 0, 0};
        return NoteWholeFrame ? TRect{0, 0, Width, Height} : b;
    }

    static bool IsStock(TCanvasObject o) {
        return o == StockFont || o == StockBrush || o == StockPen;
    }
    TCanvasObject* SlotOf(TCanvasObject o) {
        switch (KindOf(o)) {
        case kFont: return &Current.Font;
        case kBrush: return &Current.Brush;
        default: return &Current.Pen;
        }
    }
    TCanvasObject NewObject(TKind kind, COLORREF color) {
        const TCanvasObject o = (NextId++ << 2) | kind;
        Objects[o] = color;
        ++Counts->Created;
        return o;
    }
    static bool InEllipse(const TRect& b, std::int32_t x, std::int32_t y) {
        // Pixel centre against the ellipse inscribed in b, in doubled units.
        const double cx = double(b.Left) + b.Right, cy = double(b.Top) + b.Bottom;
        const double rx = double(b.Right) - b.Left, ry = double(b.Bottom) - b.Top;
        const double dx = (2.0 * x + 1 - cx) / rx, dy = (2.0 * y + 1 - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    }
    static std::int32_t CodePoints(std::string_view text) {
        std::int32_t n = 0;
        for (char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
        return n;
    }
    static std::string Hex(COLORREF c) {
        static const char digits[] = "0123456789ABCDEF";
        std::string s = "0x";
        for (int shift = 20; shift >= 0; shift -= 4) s += digits[(c >> shift) & 0xF];
        return s;
    }

    TState Current;
    std::vector<TState> Saved;
    std::map<TCanvasObject, COLORREF> Objects;  // live objects this canvas created
    std::map<TCanvasObject, TFontDesc> Fonts;
    std::uintptr_t NextId = 100;
};

// Makes TFakeCanvas frames; Last is the most recent one (owned by whoever
// asked for it). Set Fail to make CreateCanvas raise an operating-system error.
class TFakeCanvasFactory : public TCanvasFactory {
public:
    std::unique_ptr<TCanvas> CreateCanvas(std::int32_t width, std::int32_t height) override {
        if (Fail) throw EOSError(*Fail, "The fake canvas could not be created.");
        auto canvas = std::make_unique<TFakeCanvas>(width, height, Counts);
        canvas->Predicts = Predicts;
        Last = canvas.get();
        ++Made;
        return canvas;
    }

    std::shared_ptr<TFakeCanvasCounts> Counts = std::make_shared<TFakeCanvasCounts>();
    TFakeCanvas* Last = nullptr;
    int Made = 0;
    std::optional<int> Fail;
    bool Predicts = false;  // given to every canvas made
};

}  // namespace lumenface::test
