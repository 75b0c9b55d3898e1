// The schedule chart of the pages "chart", "chart-week" and "chart-month":
// a small house project with works of every kind, links of every route,
// date labels, a marked range and a pin, in the host's English texts.
#pragma once

#include "Gallery.h"

#include "controls/Ks_plan.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Image_list.h"

#include <windows.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace chart_page {

struct Task {
    const wchar_t* name;
    int depth;
    KS::TWork work;
    bool done;
};

// id, start, stop, colour, type, notBefore, deadline, critical
inline const std::vector<Task>& tasks()
{
    using KS::TWork;
    static const std::vector<Task> list = {
        {L"House", 0, TWork{0, 28, KS::clNone, 1, 1}, false},
        {L"Site works", 1, TWork{0, 3, 0xD9A35B, 0, 2}, true},
        {L"Foundations", 1, TWork{3, 8, 0xD9A35B, 0, 3, 4}, true},
        {L"Walls", 1, TWork{8, 15, 0xD9A35B, 0, 4, 0, 14, true}, false},
        {L"Shell done", 1, TWork{15, 15, 0, 0, 5, 0, 0, false}, false},
        {L"Roof", 1, TWork{15, 22, 0x4FA0E0, 1, 6}, false},
        {L"Trusses", 2, TWork{15, 18, 0x66BB66, 0, 7}, false},
        {L"Roofing", 2, TWork{18, 22, 0x66BB66, 0, 8}, false},
        {L"Services", 1, TWork{16, 25, 0xC080C0, 0, 9}, false},
        {L"Handover", 1, TWork{27, 27, 0, 0, 10, 0, 0, true}, false},
    };
    return list;
}

// 12 × 12 pictures drawn by a rule: colour (0xRRGGBB) where `inside` holds.
template <class Rule>
int addImage(vcl::TImageList& list, uint32_t rgb, Rule inside)
{
    std::vector<uint32_t> pixels(144, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (inside(x, y))
                pixels[static_cast<size_t>(y * 12 + x)] = 0xFF000000u | rgb;
    return list.addPremultiplied(pixels.data(), 12, 12);
}

inline vcl::TImageList* makeImages(vcl::TComponent* owner)
{
    auto* list = new vcl::TImageList(owner);
    list->Width = 12;
    list->Height = 12;
    // link: a ring; pin: a head on a stem; the column dialog's up, down and
    // default glyphs at 2, 3 and 4 (where it looks for them); checked and
    // unchecked boxes; a flag.
    addImage(*list, 0x2060C0, [](int x, int y) {
        const int d = (x - 6) * (x - 6) + (y - 6) * (y - 6);
        return d <= 25 && d >= 9;
    });
    addImage(*list, 0xD02020, [](int x, int y) { return (x - 6) * (x - 6) + (y - 3) * (y - 3) <= 9 || (x == 6 && y > 5); });
    addImage(*list, 0x404040, [](int x, int y) { return y >= 3 && y <= 8 && std::abs(x - 5) <= y - 3; });
    addImage(*list, 0x404040, [](int x, int y) { return y >= 3 && y <= 8 && std::abs(x - 5) <= 8 - y; });
    addImage(*list, 0x404040, [](int x, int y) { return (x - 5.5) * (x - 5.5) + (y - 5.5) * (y - 5.5) < 9; });
    addImage(*list, 0x202020, [](int x, int y) {
        return x == 1 || y == 1 || x == 10 || y == 10 || (y == x + 1 && x >= 3 && x <= 5) || (x + y == 12 && x >= 5 && x <= 8);
    });
    addImage(*list, 0x606060, [](int x, int y) { return (x == 1 || y == 1 || x == 10 || y == 10) && x >= 1 && y >= 1 && x <= 10 && y <= 10; });
    addImage(*list, 0x1010C0, [](int x, int y) { return x == 2 || (x > 2 && x < 10 && y >= 1 && y <= 5 && x - 2 <= 2 * (5 - std::abs(y - 3))); });
    return list;
}

struct LinkSpec;

// The project's tree, kept by the form as long as the chart shows it, with
// what the user changed: moved works, drawn links, ticked checks.
class Project : public vcl::TComponent {
public:
    explicit Project(vcl::TComponent* owner) : vcl::TComponent(owner)
    {
        for (const Task& task : tasks()) {
            names.push_back(task.name);
            works.push_back(task.work);
            done.push_back(task.done);
        }
        std::vector<Smp_Node_Ex*> parents;
        for (size_t i = 0; i < tasks().size(); ++i) {
            auto* node = new Smp_Node_Ex;
            node->data = static_cast<uint32_t>(i + 1);
            node->setExpanded(true);
            const int depth = tasks()[i].depth;
            parents.resize(static_cast<size_t>(depth));
            if (depth == 0)
                tree.addRoot(node);
            else
                parents.back()->appendChild(node);
            parents.push_back(node);
        }
    }
    Smp_Tree tree;
    std::vector<std::wstring> names;
    std::vector<KS::TWork> works;
    std::vector<bool> done;
    // Links the user drew: first row, its end, second row, its end.
    struct Drawn {
        int row1;
        KS::TLinkType type1;
        int row2;
        KS::TLinkType type2;
    };
    std::vector<Drawn> drawn;
};

inline const Task& taskOf(const KS::TRow& row) { return tasks()[row.node->data - 1]; }
inline size_t taskIndex(const KS::TRow& row) { return row.node->data - 1; }

struct LinkSpec {
    int row1;
    KS::TLinkType type1;
    int row2;
    KS::TLinkType type2;
    int span; // days from the first end; day2 comes from the second work
    bool critical, band, dash;
};

inline void addLinks(KS::TPlan* plan, KS::TLinks& links, const Project& project)
{
    using namespace KS;
    const LinkSpec specs[] = {
        {1, ltStop, 2, ltStart, 0, false, false, false},  // down the column
        {2, ltStop, 3, ltStart, 0, true, false, false},
        {3, ltStop, 4, ltStart, 0, true, false, false},
        {4, ltStop, 6, ltStart, 0, false, false, false},
        {6, ltStop, 7, ltStart, 0, false, false, false},
        {7, ltStop, 9, ltStart, 3, false, false, true},   // short of its end: a dotted tail
        {8, ltStart, 8, ltStart, 4, false, true, false},  // a band along its row
        {8, ltStart, 6, ltStart, -1, false, false, false}, // back and up
        {1, ltStart, 2, ltStop, 8, false, false, false},  // a detour
        {3, ltStop, 8, ltStop, 10, false, false, false},  // across, then down
    };
    // A folded branch leaves fewer rows: links to rows not shown are left out.
    auto shown = [plan](int row) {
        return row < plan->Rows.count() && !plan->Rows[static_cast<size_t>(row)]->works.empty();
    };
    for (const LinkSpec& s : specs) {
        if (!shown(s.row1) || !shown(s.row2))
            continue;
        TLink& link = links.add();
        TRow& first = *plan->Rows[static_cast<size_t>(s.row1)];
        TRow& second = *plan->Rows[static_cast<size_t>(s.row2)];
        link.type1 = s.type1;
        link.row1 = s.row1;
        link.work1 = &first.works[0];
        link.day1 = s.type1 == ltStart ? link.work1->start : link.work1->stop;
        link.type2 = s.type2;
        link.row2 = s.row2;
        link.work2 = &second.works[0];
        link.day2 = s.band ? link.day1 + s.span : s.type2 == ltStart ? link.work2->start : link.work2->stop;
        link.span = s.span == 0 ? link.day2 - link.day1 : s.span;
        link.colour = 0x707070;
        link.critical = s.critical;
        link.band = s.band;
        link.dashNonWorking = s.dash;
    }
    for (const Project::Drawn& d : project.drawn) {
        if (!shown(d.row1) || !shown(d.row2))
            continue;
        TLink& link = links.add();
        link.plan = plan;
        link.type1 = d.type1;
        link.row1 = d.row1;
        link.work1 = &plan->Rows[static_cast<size_t>(d.row1)]->works[0];
        link.day1 = d.type1 == ltStart ? link.work1->start : link.work1->stop;
        link.type2 = d.type2;
        link.row2 = d.row2;
        link.work2 = &plan->Rows[static_cast<size_t>(d.row2)]->works[0];
        link.day2 = d.type2 == ltStart ? link.work2->start : link.work2->stop;
        link.span = link.day2 - link.day1;
        link.colour = 0x707070;
    }
}

// State images of the column dialog: hidden, shown, and both again locked.
inline vcl::TImageList* makeCheckImages(vcl::TComponent* owner)
{
    auto* list = new vcl::TImageList(owner);
    list->Width = 12;
    list->Height = 12;
    for (int i = 0; i < 4; ++i) {
        const uint32_t ink = i < 2 ? 0x303030 : 0xA0A0A0;
        const bool tick = i % 2 == 1;
        addImage(*list, ink, [tick](int x, int y) {
            const bool frame = (x == 1 || y == 1 || x == 10 || y == 10) && x >= 1 && y >= 1 && x <= 10 && y <= 10;
            const bool mark = tick && ((y == x + 1 && x >= 3 && x <= 5) || (x + y == 12 && x >= 5 && x <= 8));
            return frame || mark;
        });
    }
    return list;
}

// A chart in the given scale over the whole form.
inline KS::TPlan* build(vcl::TForm& form, int scale, int dayWidth, int step)
{
    using namespace KS;
    auto* project = new Project(&form);
    auto* plan = new TPlan(&form);
    plan->setAlign(vcl::alClient);
    plan->setParent(&form);
    plan->Handle(); // sized now, so that selecting scrolls by the real page
    plan->setImages(makeImages(&form));
    plan->setImageIndex(iiLink, 0);
    plan->setImageIndex(iiPin, 1);
    plan->setImageIndex(iiChecked, 5);
    plan->setImageIndex(iiUnChecked, 6);
    plan->setImageIndex(iiDeadline, 7);

    TColumn& name = plan->Columns().add();
    name.setCaption(L"Task");
    name.setWidth(120);
    name.setDrawTree(true);
    name.Editor = etText;
    TColumn& start = plan->Columns().add();
    start.setCaption(L"Start");
    start.setWidth(44);
    TColumn& done = plan->Columns().add();
    done.setCaption(L"Done");
    done.setWidth(36);
    done.Editor = etBool;
    plan->Columns().FixedCount = 0;

    vcl::TDateTime monday = 0;
    vcl::tryEncodeDateTime(vcl::DateTimeParts{2021, 3, 1}, monday);
    plan->StartDate = monday;
    plan->NumberedLabels = false;
    plan->Days.DayWidth = dayWidth;
    plan->Days.Step = step;
    plan->Days.Scale = scale;
    plan->Days.setMin(-1);
    plan->Days.setMax(120);
    plan->DateLabels = {{0x3030E0, monday + 11}, {0xE08030, monday + 19}};
    plan->RangeMarker.first = 3;
    plan->RangeMarker.last = 12;
    plan->RangeMarker.shown = true;

    plan->setCheckImages(makeCheckImages(&form));
    plan->OnGetWorks = [project](TPlan*, TRow& row) { row.works.push_back(project->works[taskIndex(row)]); };
    plan->OnGetLinks = [project](TPlan* sender, TLinks& links) { addLinks(sender, links, *project); };
    // The user's moves, links and ticks change the project; the chart is
    // rebuilt from it.
    plan->OnMoveWork = [project](TPlan* sender, TWork& work, int offset) {
        for (TWork& w : project->works)
            if (w.id == work.id) {
                w.start += offset;
                w.stop += offset;
            }
        sender->setRoot(sender->Root);
    };
    plan->OnSetLink = [project](TPlan* sender, TWork& first, TLinkType firstType, TWork& second,
                                TLinkType secondType) {
        int row1 = -1, row2 = -1;
        for (const TRow* row : sender->Rows) {
            if (!row->works.empty() && &row->works[0] == &first)
                row1 = row->index;
            if (!row->works.empty() && &row->works[0] == &second)
                row2 = row->index;
        }
        if (row1 < 0 || row2 < 0)
            return;
        project->drawn.push_back({row1, firstType, row2, secondType});
        sender->setRoot(sender->Root);
    };
    plan->OnEditorExit = [project](TPlan* sender, TRow& row, TColumn&, const TEditorValue& value) {
        if (value.type == etBool)
            project->done[taskIndex(row)] = value.checked;
        else if (value.type == etText && !value.text.empty())
            project->names[taskIndex(row)] = value.text;
        else if (value.type == etText)
            return false; // a task keeps a name
        sender->invalidateColumns();
        return true;
    };
    plan->OnCellSetData = [monday, project](TPlan*, TCell& cell) {
        const Task& task = taskOf(*cell.row);
        const TWork& work = project->works[taskIndex(*cell.row)];
        switch (cell.column->index()) {
        case 0:
            cell.text = project->names[taskIndex(*cell.row)];
            cell.format = DT_SINGLELINE | DT_END_ELLIPSIS;
            if (task.work.summary())
                cell.fontStyle = vcl::fsBold;
            break;
        case 1:
            cell.text = vcl::FormatDateTime(L"D.MM", monday + work.start);
            break;
        default:
            cell.type = etBool;
            cell.checked = project->done[taskIndex(*cell.row)];
            cell.disabled = task.work.summary();
            break;
        }
    };
    plan->setRoot(static_cast<Smp_Node_Ex*>(project->tree.firstRoot));
    plan->selectCell(plan->Rows[8], &name);
    plan->selectWork(&plan->Rows[8]->works[0]);
    plan->setPin(14, true);
    return plan;
}

} // namespace chart_page
