// Reads back what a test needs of an xlsx file: the first worksheet's cells,
// merges, links, sizes, page set-up and cell styles, and its pictures.
#pragma once

#include "framework/Helpfunctions.h"
#include "platform/xml/Xml_document.h"
#include "storage/Zip.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// "C7" -> column 2, row 6 (both from 0); and back.
inline std::string cellName(int column, int row)
{
    std::string letters;
    // Column letters have no zero digit, so c counts from 1 and one is taken off before each
    // division. Column 27 starts as c = 28: 27 % 26 gives B, then c = 1 gives A, hence "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The inverse of cellName: in "AB7" the letters add up to 1 * 26 + 2 = 28, so column 27, and the
// digits give row 6. Only capitals count as letters, and a name without digits after them makes
// std::stoi throw.
inline std::pair<int, int> cellPosition(const std::string& name)
{
    int column = 0;
    size_t i = 0;
    for (; i < name.size() && name[i] >= 'A' && name[i] <= 'Z'; ++i)
        column = column * 26 + (name[i] - 'A' + 1);
    return {column - 1, std::stoi(name.substr(i)) - 1};
}

// A cell format with its font, fill and border looked up. readStyles also uses one with just the
// four sides set as its entry for a border.
struct XlsxStyle {
    std::string top, bottom, left, right; // border styles, empty for none
    double fontSize = 0;
    bool bold = false;
    std::string horizontal, vertical; // empty for the defaults
    bool wrap = false;
    std::string fill; // the solid fill's colour "FFRRGGBB", empty for none
};

// An EMU is 1/914400 of an inch, so 9525 of them make one pixel at 96 dpi.
struct XlsxPicture {
    int column = 0, row = 0;                // the anchor cell
    long long columnOffset = 0, rowOffset = 0; // EMU
    long long width = 0, height = 0;        // EMU
    std::string description;
};

// The constructor does all the parsing and leaves the results in the public fields. When the
// archive does not open they stay empty, so a test should check isOpen() first. Numbers that
// cannot be read and indexes out of range throw out of the constructor.
class XlsxFile {
public:
    explicit XlsxFile(const std::wstring& path) : m_zip(path)
    {
        if (!m_zip.isOpen())
            return;
        // The names are gathered before any part is read: entry() moves the archive's current
        // file, which would upset this walk, and readDrawing() picks the pictures' files from the
        // list.
        for (bool more = m_zip.first(); more; more = m_zip.next())
            m_names.push_back(m_zip.currentName());
        readSheet();
        readStyles();
        readDrawing();
    }

    bool isOpen() const { return m_zip.isOpen(); }
    const std::vector<std::string>& entries() const { return m_names; }

    // The bytes of one part of the archive. A missing part, an empty one and one read short all
    // give an empty string.
    std::string entry(const std::string& name)
    {
        if (!m_zip.locateFile(name.c_str()))
            return std::string();
        std::string bytes(m_zip.currentSize(), '\0');
        if (!bytes.empty() && m_zip.read(&bytes[0], static_cast<int32_t>(bytes.size())) != int32_t(bytes.size()))
            return std::string();
        return bytes;
    }

    std::wstring sheetName;
    // Cell name -> shown text, for cells holding text.
    std::map<std::string, std::wstring> texts;
    // Cell name -> style index, for every cell written.
    std::map<std::string, int> styleIndex;
    std::set<std::string> merges; // "A1:H1"
    std::map<std::string, std::string> links; // cell name -> target
    std::map<int, int> columnWidths;  // pixels, as the spreadsheet shows them
    // Pixels: the rows whose height differs from the sheet's default.
    std::map<int, double> rowHeights;
    double defaultRowHeight = 0;
    bool fitToPage = false;
    // Kept as optional text so that an absent attribute can be told from a written "0".
    std::optional<std::wstring> fitToWidth, fitToHeight;
    std::map<std::string, double> margins; // centimetres
    std::vector<XlsxStyle> styles;
    std::vector<XlsxPicture> pictures;
    std::vector<std::string> media; // entry names of the pictures' files

    // Looks up with find, so asking for a cell adds nothing to the map. A cell without text gives
    // an empty string.
    std::wstring text(const std::string& cell) const
    {
        const auto found = texts.find(cell);
        return found == texts.end() ? std::wstring() : found->second;
    }

    // A cell that was not written gets format 0, the one a spreadsheet uses by default; an index
    // past the end of the table gives a blank style.
    XlsxStyle style(const std::string& cell) const
    {
        const auto found = styleIndex.find(cell);
        const size_t index = found == styleIndex.end() ? 0 : size_t(found->second);
        return index < styles.size() ? styles[index] : XlsxStyle();
    }

private:
    // An absent part becomes an empty document, since a workbook need not have links or pictures.
    // Where the readers test root(), they do so for this case.
    xml::Document parse(const std::string& name)
    {
        const std::string bytes = entry(name);
        if (bytes.empty()) {
            xml::Document empty;
            return empty;
        }
        return xml::Document::parse(bytes);
    }

    static double number(const std::optional<std::wstring>& text) { return text ? std::stod(*text) : 0; }
    static std::string narrow(const std::optional<std::wstring>& text) { return text ? wideToUtf8(*text) : ""; }

    void readSheet()
    {
        std::vector<std::wstring> shared;
        xml::Document strings = parse("xl/sharedStrings.xml");
        for (xml::Node si : strings.root().children()) {
            // A shared string holds its text either directly in t or split over formatted runs r,
            // each with its own t; both are joined into one. Every si is pushed, even an empty
            // one, because cells refer to strings by position.
            std::wstring all = si.child(L"t").text();
            for (xml::Node run : si.children())
                if (run.name() == L"r")
                    all += run.child(L"t").text();
            shared.push_back(all);
        }

        xml::Document book = parse("xl/workbook.xml");
        sheetName = book.root().child(L"sheets").child(L"sheet").attribute(L"name").value_or(L"");

        // The sheet whose name was just read is taken to be stored as sheet1.xml.
        xml::Document sheet = parse("xl/worksheets/sheet1.xml");
        xml::Node root = sheet.root();
        // Heights are stored in points, 72 to the inch, and turned into pixels at 96: 15 points
        // become 20.
        defaultRowHeight = number(root.child(L"sheetFormatPr").attribute(L"defaultRowHeight")) * 4 / 3;
        for (xml::Node row : root.child(L"sheetData").children()) {
            // Only a row that carries its own ht is recorded. Row numbers in the file start at 1
            // and the keys at 0, so r="3" with ht="30" gives rowHeights[2] = 40.
            if (row.hasAttribute(L"ht"))
                rowHeights[std::stoi(*row.attribute(L"r")) - 1] = number(row.attribute(L"ht")) * 4 / 3;
            for (xml::Node c : row.children()) {
                const std::string name = narrow(c.attribute(L"r"));
                styleIndex[name] = c.hasAttribute(L"s") ? std::stoi(*c.attribute(L"s")) : 0;
                // Type "s" means that v holds an index into the shared strings, not the text
                // itself. Cells of another type get a style index but no entry in texts.
                if (c.attribute(L"t").value_or(L"") == L"s")
                    texts[name] = shared.at(std::stoul(c.child(L"v").text()));
            }
        }
        for (xml::Node col : root.child(L"cols").children()) {
            // The spreadsheet's own rounding from character widths to pixels.
            const double width = number(col.attribute(L"width"));
            // The inner 128 / 7 is an integer division giving 18; the rest is floating point, cut
            // to whole pixels at the end. A width of 9.140625 gives (2340 + 18) / 256 * 7 = 64.47,
            // so 64.
            const int pixels = int((256 * width + int(128 / 7)) / 256 * 7);
            // One col element covers a range of columns counted from 1: min 2 and max 4 fill the
            // keys 1, 2 and 3.
            for (int i = std::stoi(*col.attribute(L"min")); i <= std::stoi(*col.attribute(L"max")); ++i)
                columnWidths[i - 1] = pixels;
        }
        for (xml::Node merge : root.child(L"mergeCells").children())
            merges.insert(narrow(merge.attribute(L"ref")));

        // A hyperlink names only a relationship id; its address stands in the sheet's rels part,
        // so that table is read first. An id not found there gives an empty target.
        std::map<std::wstring, std::string> targets;
        xml::Document rels = parse("xl/worksheets/_rels/sheet1.xml.rels");
        if (rels.root())
            for (xml::Node r : rels.root().children())
                targets[*r.attribute(L"Id")] = narrow(r.attribute(L"Target"));
        for (xml::Node link : root.child(L"hyperlinks").children())
            links[narrow(link.attribute(L"ref"))] = targets[link.attribute(L"r:id").value_or(L"")];

        fitToPage = root.child(L"sheetPr").child(L"pageSetUpPr").attribute(L"fitToPage").value_or(L"") == L"1";
        xml::Node setup = root.child(L"pageSetup");
        fitToWidth = setup.attribute(L"fitToWidth");
        fitToHeight = setup.attribute(L"fitToHeight");
        xml::Node pageMargins = root.child(L"pageMargins");
        // Margins are stored in inches: 0.5 becomes 1.27 centimetres, and an absent one reads as
        // 0.
        for (const wchar_t* side : {L"left", L"right", L"top", L"bottom", L"header", L"footer"})
            margins[wideToUtf8(side)] = number(pageMargins.attribute(side)) * 2.54;
    }

    void readStyles()
    {
        xml::Document document = parse("xl/styles.xml");
        xml::Node root = document.root();
        // Formats in cellXfs point to fonts, fills and borders by position. The three tables are
        // therefore built first, with one entry for each element.
        std::vector<std::pair<double, bool>> fonts;
        for (xml::Node font : root.child(L"fonts").children())
            fonts.emplace_back(number(font.child(L"sz").attribute(L"val")), bool(font.child(L"b")));
        std::vector<std::string> fills;
        for (xml::Node fill : root.child(L"fills").children()) {
            xml::Node pattern = fill.child(L"patternFill");
            // A fill that is not solid still adds an empty string, or the indexes of those after
            // it would shift. In a solid pattern the visible colour is fgColor.
            fills.push_back(pattern.attribute(L"patternType").value_or(L"") == L"solid"
                                ? narrow(pattern.child(L"fgColor").attribute(L"rgb"))
                                : std::string());
        }
        std::vector<XlsxStyle> borders;
        for (xml::Node border : root.child(L"borders").children()) {
            XlsxStyle b;
            b.left = narrow(border.child(L"left").attribute(L"style"));
            b.right = narrow(border.child(L"right").attribute(L"style"));
            b.top = narrow(border.child(L"top").attribute(L"style"));
            b.bottom = narrow(border.child(L"bottom").attribute(L"style"));
            borders.push_back(b);
        }
        for (xml::Node xf : root.child(L"cellXfs").children()) {
            // The copied border brings the four sides and the rest is filled in below. A missing
            // id counts as 0, and one outside its table makes at() throw.
            XlsxStyle s = borders.at(std::stoul(xf.attribute(L"borderId").value_or(L"0")));
            const auto& font = fonts.at(std::stoul(xf.attribute(L"fontId").value_or(L"0")));
            s.fontSize = font.first;
            s.bold = font.second;
            s.fill = fills.at(std::stoul(xf.attribute(L"fillId").value_or(L"0")));
            xml::Node alignment = xf.child(L"alignment");
            s.horizontal = narrow(alignment.attribute(L"horizontal"));
            s.vertical = narrow(alignment.attribute(L"vertical"));
            s.wrap = alignment.attribute(L"wrapText").value_or(L"") == L"1";
            styles.push_back(s);
        }
    }

    void readDrawing()
    {
        for (const std::string& name : m_names)
            if (name.rfind("xl/media/", 0) == 0)
                media.push_back(name);
        xml::Document drawing = parse("xl/drawings/drawing1.xml");
        // A sheet without pictures has no drawing part; the media list is already filled by then.
        if (!drawing.root())
            return;
        for (xml::Node anchor : drawing.root().children()) {
            XlsxPicture p;
            xml::Node from = anchor.child(L"xdr:from");
            // Anchor columns and rows count from 0 in the file, unlike cell names, so nothing is
            // taken off.
            p.column = std::stoi(from.child(L"xdr:col").text());
            p.row = std::stoi(from.child(L"xdr:row").text());
            p.columnOffset = std::stoll(from.child(L"xdr:colOff").text());
            p.rowOffset = std::stoll(from.child(L"xdr:rowOff").text());
            xml::Node pic = anchor.child(L"xdr:pic");
            p.description = narrow(pic.child(L"xdr:nvPicPr").child(L"xdr:cNvPr").attribute(L"descr"));
            // The size comes from the picture's own extent, not from a second anchor cell.
            xml::Node extent = pic.child(L"xdr:spPr").child(L"a:xfrm").child(L"a:ext");
            p.width = std::stoll(*extent.attribute(L"cx"));
            p.height = std::stoll(*extent.attribute(L"cy"));
            pictures.push_back(p);
        }
    }

    // Stays open after the constructor, so that entry() can still fetch a part such as a picture's
    // file.
    Zip_File m_zip;
    std::vector<std::string> m_names;
};
