/*
 * Checks the list of ticked runs, the geometry of the tick box and how the grid model joins the
 * two. TickedRuns holds run numbers in the order of ticking, outside the model, which reaches it
 * through the pointer given to setTicks. That is why ticks survive a refill of the rows.
 */
#include "runs/run_grid_model.h"
#include "runs/ticked_runs.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <gtest/gtest.h>
#include <stdexcept>

using testsupport::trackPoint;

TEST(TickedRuns, KeepsTheOrderOfTickingAndClosesGaps)
{
    TickedRuns l;
    EXPECT_EQ(l.count(), 0);
    EXPECT_THROW(l.first(), std::out_of_range);
    EXPECT_EQ(l.add(5), 0);
    EXPECT_EQ(l.add(3), 1);
    EXPECT_EQ(l.add(8), 2);
    EXPECT_EQ(l.indexOf(3), 1);
    EXPECT_EQ(l.indexOf(4), -1);
    // Removing 5 moves 3 and 8 down one place, so indexes returned by earlier calls no longer
    // hold.
    l.remove(l.indexOf(5));
    EXPECT_EQ(l.items(), (std::vector<qint32>{3, 8}));
    EXPECT_EQ(l.first(), 3);
    EXPECT_THROW(l.remove(2), std::out_of_range);
    // Add does not look for duplicates; IndexOf finds the first.
    l.add(8);
    EXPECT_EQ(l.indexOf(8), 1);
    EXPECT_EQ(l.count(), 3);
}

TEST(TickedRuns, ToggleTicksAndUnticks)
{
    TickedRuns l;
    EXPECT_TRUE(l.toggle(5));
    EXPECT_TRUE(l.toggle(3));
    EXPECT_FALSE(l.toggle(5));
    EXPECT_TRUE(l.toggle(5));
    // A run ticked again goes to the end; it does not get its old place back.
    EXPECT_EQ(l.items(), (std::vector<qint32>{3, 5}));
}

TEST(TickBox, InsetsOfTheDesignedCellAndOfSmallCells)
{
    struct Case {
        // Each inset is (side - 10) / 2 and the outline takes what is left: a width of 91 gives
        // 40, hence 91 - 80 = 11. The mark lies 2 further in on each side.
        QRect cell;
        QRect outline, mark;
    } cases[] = {
        // 70 x 17: insets 30 and 3; outline 10 x 11, mark 6 x 7.
        {QRect(0, 17, 70, 17), QRect(30, 20, 10, 11), QRect(32, 22, 6, 7)},
        {QRect(100, 0, 91, 17), QRect(140, 3, 11, 11), QRect(142, 5, 7, 7)},
        // Narrower than the box: the insets are negative and truncate
        // toward zero (-5 / 2 is -2).
        {QRect(0, 0, 5, 5), QRect(-2, -2, 9, 9), QRect(0, 0, 5, 5)},
    };
    for (const Case &c : cases) {
        const TickBox b = tickBox(c.cell);
        EXPECT_EQ(b.outline, c.outline) << c.cell.width();
        EXPECT_EQ(b.mark, c.mark) << c.cell.width();
    }
}

TEST(RunGridModel, TicksFollowRunNumbersThroughRebuilds)
{
    testsupport::TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    const QDate day(2024, 5, 1);
    s.appendPoints({trackPoint(1, 1, day, QTime(8, 0), 49, 16), trackPoint(2, 2, day, QTime(9, 0), 49, 16),
                    trackPoint(3, 3, day, QTime(10, 0), 49, 16)});
    // Declared before the model, which keeps being used with this pointer, so the list outlives
    // it.
    TickedRuns ticks;
    RunGridModel m;
    m.setTicks(&ticks);
    m.fillRuns(s);
    // toggleRow counts rows from 0, so row 2 is run 3.
    EXPECT_TRUE(m.toggleRow(2));
    EXPECT_TRUE(m.toggleRow(0));
    EXPECT_EQ(ticks.items(), (std::vector<qint32>{3, 1}));
    EXPECT_EQ(m.data(m.index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m.data(m.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Only column 0 carries a check state.
    EXPECT_FALSE(m.data(m.index(1, 1), Qt::CheckStateRole).isValid());
    EXPECT_TRUE(m.flags(m.index(1, 0)) & Qt::ItemIsUserCheckable);

    // A download adds runs; a full rebuild follows; the ticks stay.
    s.appendPoints({trackPoint(4, 4, day, QTime(11, 0), 49, 16)});
    m.updateRuns(s, {4});
    m.fillRuns(s);
    EXPECT_EQ(ticks.items(), (std::vector<qint32>{3, 1}));
    EXPECT_EQ(m.data(m.index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m.data(m.index(3, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Accessibility tools set the check state; setting it twice is one tick.
    EXPECT_TRUE(m.setData(m.index(3, 0), Qt::Checked, Qt::CheckStateRole));
    // Setting a state that already holds still reports success but must not add run 4 twice, as a
    // plain add would.
    EXPECT_TRUE(m.setData(m.index(3, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ticks.items(), (std::vector<qint32>{3, 1, 4}));
    EXPECT_TRUE(m.setData(m.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(ticks.items(), (std::vector<qint32>{3, 4}));
}

TEST(RunGridModel, EmptyTableRowHasNoBoxAndNoTick)
{
    testsupport::TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    TickedRuns ticks;
    RunGridModel m;
    m.setTicks(&ticks);
    m.fillRuns(s);
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::CheckStateRole).isValid());
    // The placeholder row stands for no run, so both ways of ticking refuse it and no number
    // enters the list.
    EXPECT_FALSE(m.toggleRow(0));
    EXPECT_FALSE(m.setData(m.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ticks.count(), 0);
}
