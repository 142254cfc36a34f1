// What every imported card table must be, whatever file it came from: rows
// the reader can hold, numbered in order, with a card number other than 0 and
// a valid outputs code.
#pragma once

#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"
#include "cards/outputscode.h"
#include "fuzzcheck.h"

inline void CheckRowsTheReaderCanHold(const QList<cards::CardRow> &rows)
{
    using namespace cards;
    FUZZ_CHECK(rows.size() <= MaxCards);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CardRow &row = rows[i];
        FUZZ_CHECK(row[ColumnOrdinal] == OrdinalText(int(i)));
        FUZZ_CHECK(ParseCardNumber(row[ColumnCardNumber]).value_or(0) != 0);
        FUZZ_CHECK(NormaliseOutputsCode(row[ColumnOutputs], LargestValidOutputsCode) == row[ColumnOutputs]);
    }
}
