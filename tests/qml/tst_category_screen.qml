import QtQuick
import QtTest
import Tolva

// The category screen over a course of the test's own: category 10 with two sub-categories,
// "Moving" (4 cards, 1 learnt) and "Empty" (no card), and in one case cards of its own.
Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: screenComponent
        CategoryScreen { width: scene.width; height: scene.height }
    }

    TestCase {
        name: "CategoryScreen"
        when: windowShown

        function itemsNamed(item, name, out) {
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                itemsNamed(item.children[i], name, out)
            return out
        }
        function learnt(cardId) {
            return ["INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, previousEFactor, "
                    + "eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, nbOK, nbKO, tState, favourite) "
                    + "VALUES (" + cardId + ", 0, 0, 3, 0, 0, 0, 2.5, 2.5, 2, 1, 0, 0, 0, 2, 0, 1, 0)",
                    "UPDATE card SET card_stat_id = id WHERE id = " + cardId]
        }

        // The card rows shown under `item`, top to bottom.
        function cardRows(item, out) {
            if (item.visible && item.rowData !== undefined && item.list !== undefined)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                cardRows(item.children[i], out)
            return out.sort((a, b) => a.mapToItem(null, 0, 0).y - b.mapToItem(null, 0, 0).y)
        }
        function shownNamed(item, name) {
            return itemsNamed(item, name, []).filter(i => {
                for (let p = i; p; p = p.parent) {
                    if (!p.visible)
                        return false
                }
                return true
            })
        }
        function topOf(item) {
            return item.mapToItem(null, 0, 0).y
        }
        function verbs(ownCards) {
            return [
                "INSERT INTO category (id, name, father_cat_id, priority) VALUES ('10', 'Verbs', NULL, 1)",
                "INSERT INTO category (id, name, father_cat_id, priority) VALUES ('11', 'Moving', '10', 1)",
                "INSERT INTO category (id, name, father_cat_id, priority) VALUES ('12', 'Empty', '10', 2)",
                "INSERT INTO card (id, category, level, original, translation) VALUES (1, '11', 1, 'aller', 'go'), "
                    + "(2, '11', 1, 'venir', 'come'), (3, '11', 1, 'voir', 'see'), (4, '11', 1, 'partir', 'leave')"
                    + (ownCards ? ", (5, '10', 1, 'être', 'be'), (6, '10', 1, 'avoir', 'have')" : ""),
            ]
        }

        // The select-all line and the card rows come before what the list shows under them: the
        // sub-categories after the category's own cards, or the cards of a category without
        // sub-categories; the line selects all and then offers to unselect.
        function test_select_line_and_own_cards_head_the_list_data() {
            return [
                {tag: "own cards over sub-categories", category: "10", cards: 2, below: "categoryRow_0"},
                {tag: "cards alone", category: "11", cards: 4},
            ]
        }
        function test_select_line_and_own_cards_head_the_list(data) {
            testHooks.useCourse(verbs(true))
            testHooks.useScreenContainer("", false)
            const screen = createTemporaryObject(screenComponent, scene, {page: {args: {categoryId: data.category}}})
            verify(screen)
            tryVerify(() => cardRows(screen, []).length === data.cards, 5000, "the category's cards")
            tryVerify(() => shownNamed(screen, "categorySelectAll").length === 1, 5000, "the select-all line")
            waitForRendering(screen)
            const select = shownNamed(screen, "categorySelectAll")[0]
            const rows = cardRows(screen, [])
            verify(topOf(select) + select.height <= topOf(rows[0]), "the line is over the cards")
            if (data.below) {
                const sub = shownNamed(screen, data.below)[0]
                verify(topOf(rows[rows.length - 1]) < topOf(sub), "the own cards are over the sub-categories")
            }
            compare(select.label, Messages.texts.selectAll)
            mouseClick(select)
            tryCompare(select, "label", Messages.texts.exploreUnselectAll, 5000)
        }

        function cleanup() {
            testHooks.restoreContainer()
        }

        function test_progress_ring_sits_in_the_trailing_place_and_follows_progress() {
            testHooks.useCourse([
                "INSERT INTO category (id, name, father_cat_id, priority) VALUES ('10', 'Verbs', NULL, 1)",
                "INSERT INTO category (id, name, father_cat_id, priority) VALUES ('11', 'Moving', '10', 1)",
                "INSERT INTO category (id, name, father_cat_id, priority) VALUES ('12', 'Empty', '10', 2)",
                "INSERT INTO card (id, category, level, original, translation) VALUES (1, '11', 1, 'aller', 'go'), "
                    + "(2, '11', 1, 'venir', 'come'), (3, '11', 1, 'voir', 'see'), (4, '11', 1, 'partir', 'leave')",
            ].concat(learnt(1)))
            testHooks.useScreenContainer("", false)
            const screen = createTemporaryObject(screenComponent, scene, {page: {args: {categoryId: "10"}}})
            verify(screen)
            tryVerify(() => itemsNamed(screen, "categoryRow_1", []).length === 1, 5000)
            const moving = itemsNamed(screen, "categoryRow_0", [])[0]
            const empty = itemsNamed(screen, "categoryRow_1", [])[0]
            tryVerify(() => itemsNamed(moving, "categoryRing", []).some(r => r.visible), 5000)
            waitForRendering(screen)

            // On first display: one ring, at the right end of the card and level with its title
            // (it was once drawn over the icon at the top-left, and the chevron was gone).
            const rings = itemsNamed(moving, "categoryRing", [])
            compare(rings.length, 1)
            const ring = rings[0]
            compare(ring.value, 1)
            compare(ring.total, 4)
            const at = ring.mapToItem(moving, 0, 0)
            verify(at.x > moving.width / 2, "ring x " + at.x)
            verify(at.x + ring.width <= moving.width)
            const title = itemsNamed(moving, "cardTitle", [])[0]
            verify(at.x > title.mapToItem(moving, 0, 0).x + title.width - 1)
            verify(!itemsNamed(moving, "categoryChevron", [])[0].visible)
            // A category without cards keeps its chevron and shows no ring.
            verify(itemsNamed(empty, "categoryChevron", [])[0].visible)
            verify(!itemsNamed(empty, "categoryRing", []).some(r => r.visible))

            // Progress moves the same ring; no other ring is made.
            testHooks.runOnCourse(learnt(2))
            tryCompare(ring, "value", 2, 5000)
            compare(itemsNamed(moving, "categoryRing", []).length, 1)
            compare(itemsNamed(screen, "categoryRing", []).length, 2)
            const again = ring.mapToItem(moving, 0, 0)
            compare(again.x, at.x)
            compare(again.y, at.y)
        }
    }
}
