// Writes the bundled sample folder: the eight tables of a small, invented hotel (rooms, items, charges,
// reservations, accounts), with a memo or two, through the test table writer. The output is the same on
// every run, so the checked-in folder can be compared with a fresh one.
//
// Usage: kv_make_samples FOLDER   (the folder is created when missing)

#include "support/TableWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kv::test;

Value text(const char* s)
{
    return Value::text(s);
}
// Serves every column stored as an integer, not just counts: logical columns take 0 or 1, and
// times of day take the result of timeOfDay().
Value whole(std::int64_t v)
{
    return Value::integer(v);
}
Value money(double v)
{
    return Value::number(v);
}
// A date is stored as the integer that dayNumber() gives, so it goes in as an integer value and
// not as text.
Value date(int y, int m, int d)
{
    return Value::integer(dayNumber(y, m, d));
}

// One table to write. The values of a record are matched to spec.fields by position, so each
// record lists one value per field in the same order, with Value::blank() where there is none.
struct Sample {
    std::string file;
    TableSpec spec;
    std::vector<std::vector<Value>> records;
};

// Builds all tables from a single spec that is changed step by step. Each push_back copies its
// current state, so a setting carries over to the following tables until it is assigned again.
// Moving or inserting a table can therefore change the key or version of those after it.
std::vector<Sample> samples()
{
    std::vector<Sample> all;
    TableSpec spec;
    // Set once and never reassigned, so the code page and sort order hold for all the tables.
    spec.codePage = 1252;
    spec.sortOrderName = "ANSIINTL";

    spec.tableName = "appitems";
    spec.keyed = true;
    spec.fields = { { "ItemNo", '+' }, { "Description", 'A', 30 }, { "Category", 'A', 12 }, { "Price", '$' },
        { "Taxable", 'L' } };
    all.push_back({ "appitems.db", spec,
        { { whole(1), text("Breakfast buffet"), text("Restaurant"), money(14.5), whole(1) },
            { whole(2), text("Minibar: mineral water"), text("Minibar"), money(3.2), whole(1) },
            { whole(3), text("Laundry, per bag"), text("Service"), money(9.75), whole(1) },
            { whole(4), text("Parking, per night"), text("Parking"), money(12), whole(0) },
            { whole(5), text("City tax"), text("Tax"), money(2.5), whole(0) },
            { whole(6), text("Late check-out"), text("Service"), money(25), whole(1) } } });

    spec.tableName = "appclose";
    spec.keyed = false;
    // The first explicit version. The table before it keeps the default of TableSpec.
    spec.fileVersionId = 11;
    spec.fields
        = { { "CloseDate", 'D' }, { "ClosedAt", 'T' }, { "Clerk", 'A', 20 }, { "Takings", '$' }, { "RoomsSold", 'S' } };
    // The last closing time is exactly midnight, a real value at the bottom of the range and not a
    // blank.
    all.push_back({ "appclose.db", spec,
        { { date(2024, 3, 14), whole(timeOfDay(23, 30, 0)), text("M. Keller"), money(4180.4), whole(31) },
            { date(2024, 3, 15), whole(timeOfDay(23, 45, 10)), text("M. Keller"), money(3977.15), whole(29) },
            { date(2024, 3, 16), whole(timeOfDay(0, 0, 0)), text("J. Brandt"), money(4402), whole(33) } } });

    spec.tableName = "appacc";
    spec.fileVersionId = 12;
    spec.keyed = true;
    spec.fields
        = { { "AccNo", 'I' }, { "Name", 'A', 40 }, { "Opened", '@' }, { "Balance", '$' }, { "CreditLimit", '#', 2 } };
    // The bcd amounts are given as text, so they do not pass through a double here. The last
    // record sets a balance of zero beside blank fields: zero is a value, blank is the lack of
    // one.
    all.push_back({ "appacc.db", spec,
        { { whole(1001), text("Trueman, Harold"), Value::number(timestamp(2019, 6, 1, 9, 15, 0)), money(-120.35),
              Value::bcd("500.00") },
            { whole(1002), text("O'Brien, Siobhan"), Value::number(timestamp(2021, 11, 20, 14, 0, 0)), money(0),
                Value::bcd("1500") },
            { whole(1003), text("Lakeside Travel Ltd."), Value::number(timestamp(2022, 1, 3, 0, 0, 0)), money(2310.8),
                Value::bcd("10000.50") },
            { whole(1004), text("Walk-in guests"), Value::blank(), money(0), Value::blank() } } });

    spec.tableName = "appchg";
    // Still keyed and at version 12, both carried over from appacc.
    spec.fields = { { "ChargeNo", '+' }, { "ResNo", 'I' }, { "ItemNo", 'I' }, { "Qty", 'S' }, { "Amount", '$' },
        { "Posted", '@' }, { "Note", 'M', 30 } };
    // Base for the posting times, 15 March 2024 at 08:05. The offsets added below are
    // milliseconds: 60000 gives 08:06, 3600000 gives 09:05, and 90000000 is 25 hours, so 16 March
    // at 09:05.
    const double posted = timestamp(2024, 3, 15, 8, 5, 0);
    // The tables agree with each other, but only by hand. ResNo refers to appres and ItemNo to
    // appitems, and Amount is Qty times the item's Price: 3 of item 2 at 3.20 make 9.60. The
    // refund is the same sum with a minus sign. After a price change, the amounts here need
    // changing too.
    all.push_back({ "appchg.db", spec,
        { { whole(1), whole(501), whole(1), whole(2), money(29), Value::number(posted), Value::blank() },
            { whole(2), whole(501), whole(4), whole(1), money(12), Value::number(posted + 60000), Value::blank() },
            { whole(3), whole(502), whole(2), whole(3), money(9.6), Value::number(posted + 3600000),
                Value::blob("Guest says two bottles were already empty on arrival; charged for one.") },
            { whole(4), whole(502), whole(5), whole(2), money(5), Value::number(posted + 7200000), Value::blank() },
            { whole(5), whole(503), whole(6), whole(1), money(25), Value::number(posted + 86400000),
                Value::blob("Agreed at the desk") },
            { whole(6), whole(503), whole(3), whole(1), money(9.75), Value::blank(), Value::blank() },
            { whole(7), whole(504), whole(1), whole(1), money(-14.5), Value::number(posted + 90000000),
                Value::blob("Refund: breakfast not taken") },
            { whole(8), whole(505), whole(5), whole(4), money(10), Value::number(posted + 172800000),
                Value::blank() } } });

    spec.tableName = "appchgst";
    spec.keyed = true;
    spec.fields = { { "Code", 'A', 2 }, { "Caption", 'A', 20 } };
    all.push_back({ "appchgst.db", spec,
        { { text("OP"), text("Open") }, { text("PD"), text("Paid") }, { text("VD"), text("Void") } } });

    spec.tableName = "appres";
    spec.fields = { { "ResNo", '+' }, { "Guest", 'A', 40 }, { "Arrival", 'D' }, { "Departure", 'D' },
        { "Room", 'A', 6 }, { "Adults", 'S' }, { "Rate", '$' }, { "Comments", 'M', 40 } };
    // Carries a line break and a tab inside the memo, and is well over the 40 given for Comments,
    // while the other comment in this table fits within it.
    const std::string longComment = "Regular guest since 2019.\r\nPrefers a quiet room away from the lift;"
                                    " extra pillows.\tAllergic to feathers, so synthetic pillows only.";
    // Guest names repeat those in appacc where the guest has an account, and each Rate equals that
    // of the room in approoms. Byte E9 in the third name is an accented e in code page 1252, not
    // UTF-8. The last reservation has no departure date yet.
    all.push_back({ "appres.db", spec,
        { { whole(501), text("Trueman, Harold"), date(2024, 3, 14), date(2024, 3, 16), text("101"), whole(1), money(89),
              Value::blob(longComment) },
            { whole(502), text("O'Brien, Siobhan"), date(2024, 3, 15), date(2024, 3, 18), text("204"), whole(2),
                money(119.5), Value::blob("Anniversary: flowers in the room") },
            { whole(503), text("Castellano, In\xe9s"), date(2024, 3, 15), date(2024, 3, 16), text("102"), whole(1),
                money(89), Value::blank() },
            { whole(504), text("Lakeside Travel Ltd."), date(2024, 3, 16), date(2024, 3, 19), text("301"), whole(2),
                money(145), Value::blank() },
            { whole(505), text("Nakamura, Ken"), date(2024, 3, 17), Value::blank(), text("205"), whole(3),
                money(155.25), Value::blank() } } });

    spec.tableName = "appbldgadd";
    // Version 9 and the missing key are for this table alone, so approoms has to set both again.
    spec.fileVersionId = 9;
    spec.keyed = false;
    spec.fields = { { "BldgNo", 'S' }, { "Street", 'A', 40 }, { "City", 'A', 30 }, { "Zip", 'A', 10 } };
    all.push_back({ "appbldgadd.db", spec,
        { { whole(1), text("12 Harbour Road"), text("Port Ellen"), text("PA42 7AB") },
            { whole(2), text("14 Harbour Road (annexe)"), text("Port Ellen"), text("PA42 7AB") } } });

    spec.tableName = "approoms";
    spec.fileVersionId = 12;
    spec.keyed = true;
    // Rate is an 'N' column here but '$' in appres. The values go in the same way, because money()
    // is also Value::number(). Room numbers are text in both tables.
    spec.fields = { { "Room", 'A', 6 }, { "Floor", 'S' }, { "Beds", 'S' }, { "RoomType", 'A', 20 }, { "Rate", 'N' },
        { "Smoking", 'L' }, { "Notes", 'M', 20 } };
    all.push_back({ "approoms.db", spec,
        { { text("101"), whole(1), whole(1), text("Single"), Value::number(89), whole(0), Value::blank() },
            { text("102"), whole(1), whole(1), text("Single"), Value::number(89), whole(0),
                Value::blob("Faces the car park") },
            { text("204"), whole(2), whole(2), text("Double, sea view"), Value::number(119.5), whole(0),
                Value::blank() },
            { text("205"), whole(2), whole(3), text("Family"), Value::number(155.25), whole(0),
                Value::blob("Cot available; connecting door to 206") },
            { text("206"), whole(2), whole(2), text("Double"), Value::number(109), whole(1), Value::blank() },
            { text("301"), whole(3), whole(2), text("Suite"), Value::number(145), whole(0), Value::blank() } } });
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is accepted. Wrong usage returns 2 before anything is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_make_samples FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    // Creates missing parent folders too, and an existing folder is no error. Other failures
    // throw, and nothing here catches them, so the program ends without reporting success.
    std::filesystem::create_directories(folder);
    for (const Sample& sample : samples()) {
        const WrittenTable table = writeTable(sample.spec, sample.records);
        const std::filesystem::path db = folder / sample.file;
        // Removes the memo file of an earlier run before saving, so that a table now without memos
        // is not left beside an old .mb. A missing file is no error. The path is copied first
        // because replace_extension changes the object it is called on, and db is still needed
        // with its .db ending.
        std::filesystem::remove(std::filesystem::path(db).replace_extension(".mb"));
        saveTable(table, db.string());
        std::printf("%s: %zu records%s\n", sample.file.c_str(), sample.records.size(), table.hasMb ? " (+ .mb)" : "");
    }
    return 0;
}
