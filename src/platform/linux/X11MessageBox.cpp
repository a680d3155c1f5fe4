// The message box's face, drawn with Cairo into an image and presented to its window.
#include "platform/linux/X11Detail.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace VX::Platform::Detail
{

namespace
{
// These lengths are in unscaled units; the view multiplies by its scale only for the window's size
// and the drawing context.
constexpr double kFontSize = 13;
constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 380;
constexpr int kButtonHeight = 26;
constexpr int kButtonMinWidth = 80;
constexpr int kButtonGap = 8;
// The grey band under the text: the buttons with 12 above and below, 50 in all.
constexpr int kStripHeight = kButtonHeight + 2 * 12;

// Sets the size as well as the face, so a caller that wants another size must set it afterwards.
void UseFont(cairo_t* cr, bool bold = false)
{
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);
}

// Takes the advance and not the width of the ink, so spaces at the end count. It depends on the
// font set in cr, so UseFont must come first.
double Measure(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// Lengths of the UTF-8 characters, so a word too long for a line breaks between characters.
std::size_t CharacterLength(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    // A stray continuation byte counts as one character, and the minimum below keeps a sequence
    // cut off at the end within the text.
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, text.size() - at);
}

// Greedy wrapping at spaces, within width; explicit line breaks are kept.
std::vector<std::string> Wrap(cairo_t* cr, const std::string& text, double width)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The comparison includes the end of the text, so an empty text gives one empty line and a
    // final line break gives an empty last line.
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string paragraph = text.substr(start, end - start);
        // Text with CR LF line ends leaves a carriage return here, which would otherwise be
        // measured and drawn.
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size())
        {
            // Two spaces in a row give an empty word, which adds its space to the line, so inner
            // runs are kept. At the start of a line there is nothing to add it to, and leading
            // spaces drop out.
            std::size_t space = paragraph.find(' ', i);
            if (space == std::string::npos)
                space = paragraph.size();
            std::string word = paragraph.substr(i, space - i);
            i = space + 1;
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (Measure(cr, candidate) <= width)
            {
                line = candidate;
                continue;
            }
            // The word did not fit, so the line so far is finished and the word starts a new one,
            // whole if it fits there.
            if (!line.empty())
                lines.push_back(line);
            line.clear();
            // A word wider than the line is cut where it must be.
            std::string piece;
            for (std::size_t k = 0; k < word.size();)
            {
                const std::size_t n = CharacterLength(word, k);
                // An empty piece takes its character whatever the width, so one wider than the
                // line still gets a place and no empty lines are added.
                if (!piece.empty() && Measure(cr, piece + word.substr(k, n)) > width)
                {
                    lines.push_back(piece);
                    piece.clear();
                }
                piece += word.substr(k, n);
                k += n;
            }
            // What is left of the word stays open, so the next words can join it.
            line = piece;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Takes 0xRRGGBB and gives Cairo fractions: 0xFFB900 becomes 1, about 0.725, and 0.
void SetColor(cairo_t* cr, std::uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Centres by the advance across and by the ink downwards. The bearing is negative for ink above
// the baseline: with bearing -9, height 9 and cy 13 the baseline is 17.5, rounded to 18.
void CentreText(cairo_t* cr, const std::string& text, double cx, double cy)
{
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, std::round(cx - extents.x_advance / 2), std::round(cy - extents.y_bearing - extents.height / 2));
    cairo_show_text(cr, text.c_str());
}

void DrawIcon(cairo_t* cr, MessageBoxIcon icon, double x, double y)
{
    const double c = kIconSize / 2.0;
    // Keeps the shifted origin, font and colour of the icon from the caller's drawing. Each way
    // out of this function needs its own cairo_restore, the early return for Error included.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    switch (icon)
    {
    case MessageBoxIcon::Warning:
        cairo_move_to(cr, c, 2);
        cairo_line_to(cr, kIconSize - 1, kIconSize - 3);
        cairo_line_to(cr, 1, kIconSize - 3);
        cairo_close_path(cr);
        SetColor(cr, 0xFFB900);
        cairo_fill(cr);
        // The mark drawn after the switch takes this colour, so each case that gets there leaves
        // its own set.
        SetColor(cr, 0x000000);
        break;
    case MessageBoxIcon::Error:
        cairo_arc(cr, c, c, c - 1, 0, 2 * M_PI);
        SetColor(cr, 0xE81123);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 10, 10);
        cairo_line_to(cr, 22, 22);
        cairo_move_to(cr, 22, 10);
        cairo_line_to(cr, 10, 22);
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    // Question, and every other icon without a case, gets the blue disc; the mark is chosen below.
    // Paint does not call this for None.
    default:
        cairo_arc(cr, c, c, c - 1, 0, 2 * M_PI);
        SetColor(cr, 0x0063B1);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        break;
    }
    UseFont(cr, true);
    // Has to follow UseFont, which sets the size of the box's text.
    cairo_set_font_size(cr, 20);
    const char* glyph = icon == MessageBoxIcon::Warning ? "!" : icon == MessageBoxIcon::Question ? "?" : "i";
    // The triangle is widest at its foot, so its mark sits 3 lower than the middle.
    CentreText(cr, glyph, c, icon == MessageBoxIcon::Warning ? c + 3 : c);
    cairo_restore(cr);
}

// The constructor wraps the text and places the buttons once, in unscaled units. GetClientSize
// multiplies by the scale, HitTest divides by it and Paint scales its context, so what is drawn
// and what is hit stay together.
class CairoMessageBoxView final : public IMessageBoxView
{
public:
    CairoMessageBoxView(const MessageBoxRequest& request, const MessageBoxModel& model, int scale)
        : m_icon(model.GetIcon()), m_scale(std::max(scale, 1))
    {
        // Text can be measured only through a context, so a one-pixel image serves until the size
        // of the box is known.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        UseFont(cr);
        cairo_font_extents_t font{};
        cairo_font_extents(cr, &font);
        m_ascent = std::ceil(font.ascent);
        m_lineHeight = std::ceil(font.height);
        m_lines = Wrap(cr, request.text, kMaxTextWidth);
        double textWidth = 0;
        for (const auto& line : m_lines)
            textWidth = std::max(textWidth, Measure(cr, line));

        int rowWidth = 0;
        for (const auto& button : model.GetButtons())
        {
            // The label with 24 of padding, but at least 80: a label 70.2 wide gives 95, one 40
            // wide gives 80.
            const int width = std::max(kButtonMinWidth, static_cast<int>(std::ceil(Measure(cr, button.label))) + 24);
            m_buttonWidths.push_back(width);
            // A gap is added only from the second button on, so two of 80 make a row of 168.
            rowWidth += width + (rowWidth ? kButtonGap : 0);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);

        // With an icon the text starts at 16 + 32 + 12 = 60, without one at 16.
        m_textX = kMargin + (m_icon != MessageBoxIcon::None ? kIconSize + 12 : 0);
        const int textHeight = static_cast<int>(m_lines.size()) * static_cast<int>(m_lineHeight);
        const int contentHeight = std::max(textHeight, m_icon != MessageBoxIcon::None ? kIconSize : 0);
        m_textY = kMargin + std::max(0, (contentHeight - textHeight) / 2);
        // The widest of the text, the button row and 220. Text 100 wide beside an icon needs 176
        // and a row of 168 needs 200, so 220 wins.
        m_size.x = std::max({m_textX + static_cast<int>(std::ceil(textWidth)) + kMargin, rowWidth + 2 * kMargin, 220});
        m_size.y = kMargin + contentHeight + kMargin + kStripHeight;

        // Centres the row: 168 within 220 starts at 26, and a second button at 26 + 80 + 8 = 114.
        int x = (m_size.x - rowWidth) / 2;
        const int y = m_size.y - kStripHeight + (kStripHeight - kButtonHeight) / 2;
        for (int width : m_buttonWidths)
        {
            m_buttons.push_back({x, y, width, kButtonHeight});
            x += width + kButtonGap;
        }
    }

    Point GetClientSize() const override { return {m_size.x * m_scale, m_size.y * m_scale}; }

    // Gives the index of the button in the model's order, or -1 when the point is on none.
    int HitTest(Point point) const override
    {
        // The layout is in unscaled units.
        point = {point.x / m_scale, point.y / m_scale};
        for (std::size_t i = 0; i < m_buttons.size(); ++i)
            if (!Intersect(m_buttons[i], Rect{point.x, point.y, 1, 1}).IsEmpty())
                return static_cast<int>(i);
        return -1;
    }

    void Paint(Window& box, const MessageBoxModel& model, int pressed) override
    {
        const Point size = GetClientSize();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.x, size.y);
        cairo_t* cr = cairo_create(surface);
        // From here on everything is drawn in the units of the layout.
        cairo_scale(cr, m_scale, m_scale);
        SetColor(cr, 0xFFFFFF);
        cairo_paint(cr);
        SetColor(cr, 0xF0F0F0);
        cairo_rectangle(cr, 0, m_size.y - kStripHeight, m_size.x, kStripHeight);
        cairo_fill(cr);

        if (m_icon != MessageBoxIcon::None)
            DrawIcon(cr, m_icon, kMargin, kMargin);
        UseFont(cr);
        SetColor(cr, 0x000000);
        for (std::size_t i = 0; i < m_lines.size(); ++i)
        {
            // Cairo places text by its baseline, so the ascent is added to the top of the line.
            cairo_move_to(cr, m_textX, m_textY + m_ascent + double(i) * m_lineHeight);
            cairo_show_text(cr, m_lines[i].c_str());
        }

        const auto& buttons = model.GetButtons();
        // The places come from the constructor and the labels from the model passed now; the loop
        // stops at the shorter list.
        for (std::size_t i = 0; i < m_buttons.size() && i < buttons.size(); ++i)
        {
            const Rect& r = m_buttons[i];
            const bool down = static_cast<int>(i) == pressed;
            const bool focused = static_cast<int>(i) == model.GetFocusIndex();
            SetColor(cr, down ? 0xCCE4F7 : 0xE1E1E1);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_fill(cr);
            SetColor(cr, focused ? 0x0078D7 : 0xADADAD);
            // A stroke lies half on each side of its path, so the rectangle is drawn in by half
            // the line to keep the border within the button.
            const double line = focused ? 2 : 1;
            cairo_set_line_width(cr, line);
            cairo_rectangle(cr, r.x + line / 2, r.y + line / 2, r.width - line, r.height - line);
            cairo_stroke(cr);
            SetColor(cr, 0x000000);
            CentreText(cr, buttons[i].label, r.x + r.width / 2.0, r.y + r.height / 2.0);
        }
        // Without a window manager's frame the box still needs an edge.
        SetColor(cr, 0x8A8A8A);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, m_size.x - 1, m_size.y - 1);
        cairo_stroke(cr);
        cairo_destroy(cr);
        // Cairo must finish its drawing before the pixels are read directly.
        cairo_surface_flush(surface);

        // The view points into the surface's own memory, so the surface is destroyed only after
        // Present.
        const PixelView view{cairo_image_surface_get_data(surface), size.x, size.y, cairo_image_surface_get_stride(surface)};
        const Rect whole{0, 0, size.x, size.y};
        box.Present(view, std::span<const Rect>(&whole, 1));
        cairo_surface_destroy(surface);
    }

private:
    MessageBoxIcon m_icon;
    int m_scale;
    std::vector<std::string> m_lines;
    double m_ascent = 0;
    double m_lineHeight = 0;
    int m_textX = 0;
    int m_textY = 0;
    // Unscaled, like the positions and rectangles beside it.
    Point m_size;
    std::vector<int> m_buttonWidths;
    std::vector<Rect> m_buttons;
};
} // namespace

// The text is wrapped and the icon copied during construction; the view keeps neither the request
// nor the model, and Paint is given the model anew.
std::unique_ptr<IMessageBoxView> CreateCairoMessageBoxView(const MessageBoxRequest& request, const MessageBoxModel& model,
                                                           int scale)
{
    return std::make_unique<CairoMessageBoxView>(request, model, scale);
}

} // namespace VX::Platform::Detail
