pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// A card row as the delegate of a card list (ExploreCardsModel): the row's roles as required
// properties, handed to the row as a plain map. Not the model's own row object: it goes with
// its row before a bound delegate does, and the row's bindings would read it gone.
ExploreCardRow {
    id: delegate
    required property int index
    required property bool isPage
    required property bool anchor
    required property string original
    required property string secondLine
    required property bool toLearn
    required property bool excluded
    required property bool learnt
    required property bool locked
    required property string pageTitle
    required property var recapLines

    row: index
    rowData: ({
        isPage: delegate.isPage,
        anchor: delegate.anchor,
        original: delegate.original,
        secondLine: delegate.secondLine,
        toLearn: delegate.toLearn,
        excluded: delegate.excluded,
        learnt: delegate.learnt,
        locked: delegate.locked,
        pageTitle: delegate.pageTitle,
        recapLines: delegate.recapLines
    })
}
