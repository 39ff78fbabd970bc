// Fixed definition sets for whole translations under the fuzzers: per source
// format a source definition, a target definition, a crosswalk and a small
// sample source. The sets are written to touch as much of the engine as a
// partner's bytes can reach: loops and HL levels, composites, patterns, code
// lists, translation tables, every crosswalk mode, kept, trailing and
// repeated records, XML and X12 targets, and formulas that read the data
// (SELF) in CALC, EVAL, dates, conditions and table look-ups.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/translator/translator.h"
#include "fuzz_support.h"

namespace fuzz {

// One format's full fixture: the three texts SetRunner writes to files, a sample input, and
// ackSwitch, which Settings() copies into the run settings. The *Set functions below fill it by
// value. Every text field holds a whole file's contents, not a path.
struct FormatSet {
  // SetNamed matches this exactly, and SetRunner uses it as the prefix of each per-set file. For
  // example, "x12" yields x12-source.for, x12-target.for, x12.fil and x12-source.dat in the work
  // directory. A duplicate name would make SetNamed find only the first set and would make the two
  // sets' files collide.
  std::string name;  // "x12", "edifact", "fixed", "tab", "xml"
  // DefinitionText builds this from a format tag, segment rows and element rows, each row in the
  // column order listed below.
  std::string sourceDefinition;
  std::string targetDefinition;
  // CrosswalkText builds this from a mode word ("NOEDIT", "EDIT" or "SIMPLE" here) and rows in the
  // crosswalk column order below. Its source paths and destination names refer to the segments and
  // elements of the two definitions of the same set.
  std::string crosswalk;
  std::string sample;  // a well-formed source the set reads cleanly
  // SetRunner::Settings copies this into RunSettings::ackSwitch. X12Set is the only set that
  // changes it from 0, setting it to 1.
  int ackSwitch = 0;
};

// Columns of a segment row: POSITION, LOOP/SEGMENT, SEPARATOR, M/O/C, NAME,
// REPEAT, NO of DATA ELEMENTS, RULE, PARENT, LEVEL/ANCHOR, L/S.
// Columns of an element row: SEGMENT, POSITION, COMPOSITE/DATA ELEMENT,
// LENGTH, SEPARATOR, M/O/C, NAME, PATTERN, FORMULA, STD CODES, C/D.
// Columns of a crosswalk row: SOURCE SEGMENT, SOURCE DATA ELEMENT, DEST
// SEGMENT, DEST DATA ELEMENT, FORMULA, COMMIT, BEFORE COMMIT, AFTER COMMIT.

// ---------------------------------------------------------------- targets

// XML target: a document element opened by the header and closed by the
// trailer, records at levels 2 and 3, attributes and elements.
inline std::string XmlTarget() {
  // Only X12Set uses this target. The first and last rows carry @HEADER@ and @TRAILER@ in RULE and
  // declare no elements. LEVEL puts <order> and <totals> at 2, and <party> and <item> at 3.
  // Element rows fill only their first five columns. As the XmlSet sample shows for "no", a bare
  // name such as number or type is an attribute, and a bracketed one such as <date> is a child
  // element. In every definition here, a segment's NO column equals its count of element
  // positions: order 5, party 3, item 5, totals 2.
  return DefinitionText(
      "XMLDTD",
      {
          {"1", "<orders>", "", "M", "Document", "1", "0", "@HEADER@", "", "1", ""},
          {"2", "<order>", "", "M", "Order", "1", "5", "", "", "2", ""},
          {"3", "<party>", "", "O", "Party", "9", "3", "", "", "3", ""},
          {"4", "<item>", "", "O", "Item", "999", "5", "", "", "3", ""},
          {"5", "<totals>", "", "O", "Totals", "1", "2", "", "", "2", ""},
          {"6", "</orders>", "", "M", "End", "1", "0", "@TRAILER@", "", "1", ""},
      },
      {
          {"<order>", "1", "number", "0", ""},
          {"<order>", "2", "<date>", "0", ""},
          {"<order>", "3", "<set>", "0", ""},
          {"<order>", "4", "<ref>", "0", ""},
          {"<order>", "5", "<due>", "0", ""},
          {"<party>", "1", "type", "0", ""},
          {"<party>", "2", "<name>", "0", ""},
          {"<party>", "3", "<city>", "12", ""},
          {"<item>", "1", "line", "0", ""},
          {"<item>", "2", "<qty>", "8", ""},
          {"<item>", "3", "<price>", "0", ""},
          {"<item>", "4", "<unit>", "0", ""},
          {"<item>", "5", "<Value>", "0", ""},
          {"<totals>", "1", "<count>", "0", ""},
          {"<totals>", "2", "<segments>", "0", ""},
      });
}

// X12 target with a record suffix: every record ends with "~".
inline std::string X12Target() {
  // EdifactSet and XmlSet share this target. Every element's separator is "*", and the tag after
  // the comma is the record suffix. Element names are the numeric ids those crosswalks address,
  // such as BEG 324, 92 and 373. XmlSet's SIMPLE crosswalk names only the segments, so it relies
  // on the order of the element rows here. Each segment's NO column matches its rows: BEG 3, N1 4,
  // PO1 4, CTT 2.
  return DefinitionText("X12,~",
                        {
                            {"1", "BEG", "*", "M", "Begin", "1", "3", "", "", "", ""},
                            {"2", "N1", "*", "O", "Name", "9", "4", "", "", "", ""},
                            {"3", "PO1", "*", "O", "Item", "999", "4", "", "", "", ""},
                            {"4", "CTT", "*", "O", "Totals", "1", "2", "", "", "", ""},
                        },
                        {
                            {"BEG", "1", "324", "0", "*"},
                            {"BEG", "2", "373", "0", "*"},
                            {"BEG", "3", "92", "0", "*"},
                            {"N1", "1", "98", "0", "*"},
                            {"N1", "2", "93", "0", "*"},
                            {"N1", "3", "66", "0", "*"},
                            {"N1", "4", "67", "0", "*"},
                            {"PO1", "1", "350", "0", "*"},
                            {"PO1", "2", "330", "0", "*"},
                            {"PO1", "3", "355", "0", "*"},
                            {"PO1", "4", "212", "0", "*"},
                            {"CTT", "1", "354", "0", "*"},
                            {"CTT", "2", "347", "0", "*"},
                        });
}

// TAB target with a title record and a trailer.
inline std::string TabTarget() {
  // FixedSet and TabSet share this target. TITLE and END carry @HEADER@ and @TRAILER@ in RULE, and
  // ORDER, LINE and NOTE lie between them. Only ORDER NO (10) and LINE QTY (6) have a nonzero
  // LENGTH. FixedSet's crosswalk writes to LINE, while TabSet's writes to LINE_* and to two
  // records from one row.
  return DefinitionText("TAB",
                        {
                            {"1", "TITLE", "\t", "M", "Title", "1", "3", "@HEADER@", "", "", ""},
                            {"2", "ORDER", "\t", "M", "Order", "1", "4", "", "", "", ""},
                            {"3", "LINE", "\t", "O", "Line", "999", "4", "", "", "", ""},
                            {"4", "NOTE", "\t", "O", "Note", "99", "1", "", "", "", ""},
                            {"5", "END", "\t", "M", "End", "1", "2", "@TRAILER@", "", "", ""},
                        },
                        {
                            {"TITLE", "1", "Order", "0", "\t"},
                            {"TITLE", "2", "Lines", "0", "\t"},
                            {"TITLE", "3", "Notes", "0", "\t"},
                            {"ORDER", "1", "NO", "10", "\t"},
                            {"ORDER", "2", "DATE", "0", "\t"},
                            {"ORDER", "3", "CUR", "0", "\t"},
                            {"ORDER", "4", "BUYER", "0", "\t"},
                            {"LINE", "1", "ITEM", "0", "\t"},
                            {"LINE", "2", "QTY", "6", "\t"},
                            {"LINE", "3", "PRICE", "0", "\t"},
                            {"LINE", "4", "UNIT", "0", "\t"},
                            {"NOTE", "1", "TEXT", "0", "\t"},
                            {"END", "1", "COUNT", "0", "\t"},
                            {"END", "2", "TOTAL", "0", "\t"},
                        });
}

// -------------------------------------------------------------------- X12

inline FormatSet X12Set() {
  FormatSet set;
  set.name = "x12";
  set.ackSwitch = 1;
  set.sourceDefinition =
      DefinitionText("X12",
                     {
                         {"000", "ISA", "*", "M", "Interchange", "1", "16", "", "", "", ""},
                         {"001", "GS", "*", "M", "Group", "1", "8", "", "", "", ""},
                         {"010", "ST", "*", "M", "Set", "1", "2", "", "", "", ""},
                         {"020", "BEG", "*", "M", "Begin", "1", "5", "", "", "", ""},
                         {"040", "REF", "*", "O", "Reference", "12", "2", "", "", "", ""},
                         {"050", "DTM", "*", "O", "Date", "10", "2", "", "", "", ""},
                         {"060", "TD5", "*", "C", "Routing", "1", "2",
                          "IF@KEEP1=NULL:ERROR50 no order", "", "", ""},
                         {"300", "N1", "*", "O", "Name loop", "200", "", "", "", "", "L"},
                         {"300", "N1", "*", "O", "Name", "1", "4", "", "N1", "", ""},
                         {"310", "N3", "*", "O", "Address", "2", "2", "", "N1", "", ""},
                         {"320", "N4", "*", "O", "City", "1", "4", "", "N1", "", ""},
                         {"400", "HL", "*", "O", "Hierarchy", "999", "", "", "", "", "L"},
                         {"400", "HL", "*", "O", "Shipment", "1", "4", "", "HL", "S", ""},
                         {"401", "HL", "*", "O", "Item level", "1", "4", "", "HL", "I", ""},
                         {"410", "SLN", "*", "O", "Subline", "9", "2", "", "HL", "", ""},
                         {"500", "PO1", "*", "M", "Item loop", "100000", "", "", "", "", "L"},
                         {"500", "PO1", "*", "M", "Item", "1", "7", "", "PO1", "", ""},
                         {"510", "PID", "*", "O", "Description", "1000", "5", "", "PO1", "", ""},
                         {"520", "REF", "*", "O", "Item reference", "2", "2", "", "PO1", "", ""},
                         {"900", "CTT", "*", "O", "Totals", "1", "2", "", "", "", ""},
                         {"910", "SE", "*", "M", "Set end", "1", "2", "", "", "", ""},
                         {"920", "GE", "*", "M", "Group end", "1", "2", "", "", "", ""},
                         {"930", "IEA", "*", "M", "Interchange end", "1", "2", "", "", "", ""},
                     },
                     {
                         {"ISA", "1", "I01", "0", "*", "M", "", "I2"},
                         {"ISA", "2", "I02", "0", "*", "M", "", "A10"},
                         {"ISA", "3", "I03", "0", "*", "M", "", "I2"},
                         {"ISA", "4", "I04", "0", "*", "M", "", "A10"},
                         {"ISA", "5", "I05", "0", "*", "M", "", "I2"},
                         {"ISA", "6", "I06", "0", "*", "M", "", "A15"},
                         {"ISA", "7", "I05_2", "0", "*", "M", "", "I2"},
                         {"ISA", "8", "I07", "0", "*", "M", "", "A15"},
                         {"ISA", "9", "I08", "0", "*", "M", "", "D6"},
                         {"ISA", "10", "I09", "0", "*", "M", "", "T4"},
                         {"ISA", "11", "I10", "0", "*", "M", "", "I1"},
                         {"ISA", "12", "I11", "0", "*", "M", "", "I5"},
                         {"ISA", "13", "I12", "0", "*", "M", "", "N9"},
                         {"ISA", "14", "I13", "0", "*", "M", "", "I1"},
                         {"ISA", "15", "I14", "0", "*", "M", "", "I1"},
                         {"ISA", "16", "I15", "0", "*", "M", "", "A1"},
                         {"GS", "1", "479", "0", "*", "M", "", "I2"},
                         {"GS", "2", "142", "0", "*", "M", "", "A2..15"},
                         {"GS", "3", "124", "0", "*", "M", "", "A2..15"},
                         {"GS", "4", "373", "0", "*", "M", "", "D8"},
                         {"GS", "5", "337", "0", "*", "M", "", "T4..8"},
                         {"GS", "6", "28", "0", "*", "M", "", "N1..9"},
                         {"GS", "7", "455", "0", "*", "M", "", "I1..2"},
                         {"GS", "8", "480", "0", "*", "M", "", "A1..12"},
                         {"ST", "1", "143", "0", "*", "M", "", "I3", "", "codes.csv"},
                         {"ST", "2", "329", "0", "*", "M", "", "A4..9", "KEEP3"},
                         {"BEG", "1", "353", "0", "*", "M", "", "I2"},
                         {"BEG", "2", "92", "0", "*", "M", "", "VSA,NE,RL"},
                         {"BEG", "3", "324", "0", "*", "M", "", "A1..22", "KEEP1"},
                         {"BEG", "4", "328", "0", "*", "O", "", "X"},
                         {"BEG", "5", "373", "0", "*", "M", "", "D8"},
                         {"REF", "1", "128", "0", "*", "M", "", "I2..3"},
                         {"REF", "2", "127", "0", "*", "O|PO1/M", "", "A1..50|PO1/A1..30"},
                         {"DTM", "1", "374", "0", "*", "M", "",
                          "P0??"
                          "!1??"},
                         {"DTM", "2", "373", "0", "*", "O", "", "KEEP5", "KEEP5=D8"},
                         {"TD5", "1", "133", "0", "*", "O", "", "I1..2"},
                         {"TD5", "2", "66", "0", "*", "O", "", "I1..2"},
                         {"N1", "1", "98", "0", "*", "M", "", "I2..3", "", "codes.csv"},
                         {"N1", "2", "93", "0", "*", "O", "", "A1..60"},
                         {"N1", "3", "66", "0", "*", "O", "", "I1..2"},
                         {"N1", "4", "67", "0", "*", "O", "", "A2..80"},
                         {"N3", "1", "166", "0", "*", "M", "", "A1..55"},
                         {"N3", "2", "166_2", "0", "*", "O", "", "A1..55"},
                         {"N4", "1", "19", "0", "*", "O", "", "A2..30"},
                         {"N4", "2", "156", "0", "*", "O", "", "I2"},
                         {"N4", "3", "116", "0", "*", "O", "", "I3..15"},
                         {"N4", "4", "26", "0", "*", "O", "", "I2..3"},
                         {"HL", "1", "628", "0", "*", "M", "", "A1..12"},
                         {"HL", "2", "734", "0", "*", "O", "", "A1..12"},
                         {"HL", "3", "735", "0", "*", "M", "", "I1..2"},
                         {"HL", "4", "736", "0", "*", "O", "", "V0,1"},
                         {"SLN", "1", "C001", "", "*", "O", "", "", "", "", "C"},
                         {"SLN", "1", "355", "0", ":", "M", "", "I2", "", "codes.csv", "DC"},
                         {"SLN", "1", "1018", "0", ":", "O", "", "R1..15", "", "", "DC"},
                         {"SLN", "1", "649", "0", "*", "O", "", "R1..10", "", "", "DC"},
                         {"SLN", "2", "380", "0", "*", "O", "", "R1..15"},
                         {"PO1", "1", "350", "0", "*", "O", "", "A1..20", "KEEP10"},
                         {"PO1", "2", "330", "0", "*", "M", "", "R1..15"},
                         {"PO1", "3", "355", "0", "*", "M", "", "I2", "", "codes.csv"},
                         {"PO1", "4", "212", "0", "*", "O", "", "R1..17"},
                         {"PO1", "5", "639", "0", "*", "O", "", "I2"},
                         {"PO1", "6", "235", "0", "*", "O", "", "I2"},
                         {"PO1", "7", "234", "0", "*", "O", "", "A1..48", "KEEP11|SCT4"},
                         {"PID", "1", "349", "0", "*", "M", "", "VF,S,X"},
                         {"PID", "2", "750", "0", "*", "O", "", "I2..3"},
                         {"PID", "3", "559", "0", "*", "O", "", "I2"},
                         {"PID", "4", "751", "0", "*", "O", "", "A1..12"},
                         {"PID", "5", "352", "0", "*", "O", "", "A1..80"},
                         {"CTT", "1", "354", "0", "*", "M", "", "N1..6"},
                         {"CTT", "2", "347", "0", "*", "O", "", "R1..10"},
                         {"SE", "1", "96", "0", "*", "M", "", "N1..10"},
                         {"SE", "2", "329", "0", "*", "M", "", "A4..9"},
                         {"GE", "1", "97", "0", "*", "M", "", "N1..6"},
                         {"GE", "2", "28", "0", "*", "M", "", "N1..9"},
                         {"IEA", "1", "I16", "0", "*", "M", "", "N1..5"},
                         {"IEA", "2", "I12", "0", "*", "M", "", "N9"},
                     });
  // The crosswalk below writes into this target's <order>, <party>, <item> and <totals> records.
  // Its order number goes to the attribute number, and the rest go to bracketed child elements.
  set.targetDefinition = XmlTarget();
  // Each row reads a bare segment or a loop/segment path (N1/N4, PO1/PID, HL/HL) and writes one
  // XML attribute or element. Names shared with the source definition link the two files. KEEP1 is
  // in BEG 324's FORMULA column, in this BEG row and in the TD5 rule. SUM1, named on PO1 330, is
  // read back as @SUM1 into <count>. @units.tra looks PO1 355 up in the table WriteSupportFiles
  // writes, whose groups include the sample's EA and BX. The N1 98 condition tests ST and BT, the
  // two CD.98 codes. Both N1 93 and HL 628 feed <party><name>.
  set.crosswalk = CrosswalkText(
      "NOEDIT",
      {
          {"ST", "143", "<order>", "<set>", "KEEP3|TRIM", "", "", ""},
          {"BEG", "324", "<order>", "number", "KEEP1|KEYWORD", "", "", ""},
          {"BEG", "373", "<order>", "<date>", "KEEP2", "", "", ""},
          {"REF", "127", "<order>", "<ref>", "UPPER(SELF)", "", "", ""},
          {"DTM", "373", "<order>", "<due>", "KEEP4", "Y", "", ""},
          {"N1/N1", "98", "<party>", "type", "KEEP@IF@SELF=ST:KEEP7(ship),IF@SELF=BT:KEEP7(bill)",
           "", "", ""},
          {"N1/N1", "93", "<party>", "<name>", "QSTR(SELF)", "", "", ""},
          {"N1/N4", "19", "<party>", "<city>", "LOWER(SELF)", "Y", "", ""},
          {"PO1/PO1", "350", "<item>", "line", "KEEP12", "", "", ""},
          {"PO1/PO1", "330", "<item>", "<qty>", "SUM1|CALC@SELF*2@2", "", "", ""},
          {"PO1/PO1", "212", "<item>", "<price>", "EVAL(SELF*1.5)", "", "", ""},
          {"PO1/PO1", "355", "<item>", "<unit>", "@units.tra", "", "", ""},
          {"PO1/PID", "352", "<item>", "<Value>", "REPLACE(SELF/&/and)", "Y", "", "SCT2"},
          {"HL/HL", "628", "<party>", "<name>", "GETLEVEL", "", "", ""},
          {"CTT", "354", "<totals>", "<count>", "@SUM1", "", "", ""},
          {"SE", "96", "<totals>", "<segments>", "IF@SELF=KEEP9:SKIP@ELSECOUNTREC", "Y", "", ""},
      });
  // Every segment ends with ~ and CR LF. The control values agree: SE's 12 counts ST through SE
  // inclusive (ST, BEG, REF, DTM, N1, N3, N4, PO1, PID, PO1, CTT, SE). CTT's 2 and 15 are the two
  // PO1 lines and their quantities, 12 + 3. GE's 1 matches GS's group number, and IEA repeats
  // ISA's 000000001. The sample has no TD5, HL, SLN or item-level REF, so only inputs that carry
  // those segments exercise their rows.
  set.sample =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
      "*240131*1200*U*00401*000000001*0*P*>~\r\n"
      "GS*PO*SENDER*RECEIVER*20240131*1200*1*X*004010~\r\n"
      "ST*850*0001~\r\n"
      "BEG*00*SA*PO-1**20240131~\r\n"
      "REF*DP*038~\r\n"
      "DTM*002*20240215~\r\n"
      "N1*ST*ACME & SONS*92*1234~\r\n"
      "N3*1 MAIN ST~\r\n"
      "N4*SPRINGFIELD*IL*62701*US~\r\n"
      "PO1*1*12*EA*1.50**VP*W-1~\r\n"
      "PID*F****WIDGET & BOLT~\r\n"
      "PO1*2*3*BX*10**VP*B-2~\r\n"
      "CTT*2*15~\r\n"
      "SE*12*0001~\r\n"
      "GE*1*1~\r\n"
      "IEA*1*000000001~\r\n";
  return set;
}

// ---------------------------------------------------------------- EDIFACT

inline FormatSet EdifactSet() {
  FormatSet set;
  set.name = "edifact";
  // The separator column holds what follows each value: ':' between components, '+' between
  // elements, and ''' after a segment's last element. An element that becomes or stops being the
  // last must therefore change its separator. Composites use a C row followed by DC components, as
  // in X12Set. NAD and LIN are loops with the same row layout. UNA is optional, has an empty
  // separator and declares no elements. BGM 1001 and NAD 3035 name codes.csv, whose CD.1001 and
  // CD.3035 entries include the sample's 220, BY and SU.
  set.sourceDefinition =
      DefinitionText("EDIFACT",
                     {
                         {"0005", "UNA", "", "O", "Service string", "1", "0", "", "", "", ""},
                         {"0010", "UNB", "+", "M", "Interchange", "1", "5", "", "", "", ""},
                         {"0020", "UNH", "+", "M", "Message", "1", "2", "", "", "", ""},
                         {"0030", "BGM", "+", "M", "Beginning", "1", "3", "", "", "", ""},
                         {"0040", "DTM", "+", "O", "Date", "35", "1", "", "", "@", ""},
                         {"0050", "NAD", "+", "O", "Party loop", "99", "", "", "", "", "L"},
                         {"0050", "NAD", "+", "M", "Party", "1", "4", "", "NAD", "", ""},
                         {"0060", "LOC", "+", "O", "Place", "9", "2", "", "NAD", "", ""},
                         {"0100", "LIN", "+", "O", "Line loop", "9999", "", "", "", "", "L"},
                         {"0100", "LIN", "+", "M", "Line", "1", "3", "", "LIN", "", ""},
                         {"0110", "QTY", "+", "O", "Quantity", "10", "1", "", "LIN", "", ""},
                         {"0120", "PRI", "+", "O", "Price", "25", "1", "", "LIN", "", ""},
                         {"0200", "UNS", "+", "M", "Section", "1", "1", "", "", "", ""},
                         {"0210", "CNT", "+", "O", "Control", "10", "1", "", "", "", ""},
                         {"0220", "UNT", "+", "M", "Message end", "1", "2", "", "", "", ""},
                         {"0230", "UNZ", "+", "M", "Interchange end", "1", "2", "", "", "", ""},
                     },
                     {
                         {"UNB", "1", "S001", "", "+", "M", "", "", "", "", "C"},
                         {"UNB", "1", "0001", "0", ":", "M", "", "A4", "", "", "DC"},
                         {"UNB", "1", "0002", "0", "+", "M", "", "N1", "", "", "DC"},
                         {"UNB", "2", "S002", "", "+", "M", "", "", "", "", "C"},
                         {"UNB", "2", "0004", "0", ":", "M", "", "A1..35", "", "", "DC"},
                         {"UNB", "2", "0007", "0", "+", "O", "", "A1..4", "", "", "DC"},
                         {"UNB", "3", "S003", "", "+", "M", "", "", "", "", "C"},
                         {"UNB", "3", "0010", "0", ":", "M", "", "A1..35", "", "", "DC"},
                         {"UNB", "3", "0007_2", "0", "+", "O", "", "A1..4", "", "", "DC"},
                         {"UNB", "4", "S004", "", "+", "M", "", "", "", "", "C"},
                         {"UNB", "4", "0017", "0", ":", "M", "", "D6", "", "", "DC"},
                         {"UNB", "4", "0019", "0", "+", "M", "", "N4", "", "", "DC"},
                         {"UNB", "5", "0020", "0", "'", "M", "", "A1..14", "KEEP20"},
                         {"UNH", "1", "0062", "0", "+", "M", "", "A1..14"},
                         {"UNH", "2", "S009", "", "+", "M", "", "", "", "", "C"},
                         {"UNH", "2", "0065", "0", ":", "M", "", "A1..6", "", "", "DC"},
                         {"UNH", "2", "0052", "0", ":", "M", "", "A1..3", "", "", "DC"},
                         {"UNH", "2", "0054", "0", ":", "M", "", "A1..3", "", "", "DC"},
                         {"UNH", "2", "0051", "0", "'", "M", "", "A1..2", "", "", "DC"},
                         {"BGM", "1", "1001", "0", "+", "M", "", "A1..3", "", "codes.csv"},
                         {"BGM", "2", "1004", "0", "+", "M", "", "A1..35", "KEEP1"},
                         {"BGM", "3", "1225", "0", "'", "O", "", "A1..3"},
                         {"DTM", "1", "C507", "", "'", "M", "", "", "", "", "C"},
                         {"DTM", "1", "2005", "0", ":", "M", "", "A1..3", "", "", "DC"},
                         {"DTM", "1", "2380", "0", ":", "M", "", "A1..35", "", "", "DC"},
                         {"DTM", "1", "2379", "0", "'", "O", "", "A1..3", "", "", "DC"},
                         {"NAD", "1", "3035", "0", "+", "M", "", "A1..3", "", "codes.csv"},
                         {"NAD", "2", "C082", "", "+", "O", "", "", "", "", "C"},
                         {"NAD", "2", "3039", "0", ":", "M", "", "A1..35", "", "", "DC"},
                         {"NAD", "2", "1131", "0", ":", "O", "", "A1..17", "", "", "DC"},
                         {"NAD", "2", "3055", "0", "+", "O", "", "A1..3", "", "", "DC"},
                         {"NAD", "3", "3036", "0", "+", "O", "", "A1..35"},
                         {"NAD", "4", "3164", "0", "'", "O", "", "A1..35"},
                         {"LOC", "1", "3227", "0", "+", "M", "", "A1..3"},
                         {"LOC", "2", "3225", "0", "'", "O", "", "A1..25"},
                         {"LIN", "1", "1082", "0", "+", "O", "", "N1..6"},
                         {"LIN", "2", "1229", "0", "+", "O", "", "A1..3"},
                         {"LIN", "3", "C212", "", "'", "O", "", "", "", "", "C"},
                         {"LIN", "3", "7140", "0", ":", "M", "", "A1..35", "", "", "DC"},
                         {"LIN", "3", "7143", "0", "'", "O", "", "A1..3", "", "", "DC"},
                         {"QTY", "1", "C186", "", "'", "M", "", "", "", "", "C"},
                         {"QTY", "1", "6063", "0", ":", "M", "", "A1..3", "", "", "DC"},
                         {"QTY", "1", "6060", "0", ":", "M", "", "R1..15", "", "", "DC"},
                         {"QTY", "1", "6411", "0", "'", "O", "", "A1..3", "", "", "DC"},
                         {"PRI", "1", "C509", "", "'", "M", "", "", "", "", "C"},
                         {"PRI", "1", "5125", "0", ":", "M", "", "A1..3", "", "", "DC"},
                         {"PRI", "1", "5118", "0", "'", "O", "", "R1..15", "", "", "DC"},
                         {"UNS", "1", "0081", "0", "'", "M", "", "VD,S"},
                         {"CNT", "1", "C270", "", "'", "M", "", "", "", "", "C"},
                         {"CNT", "1", "6069", "0", ":", "M", "", "A1..3", "", "", "DC"},
                         {"CNT", "1", "6066", "0", "'", "M", "", "N1..18", "", "", "DC"},
                         {"UNT", "1", "0074", "0", "+", "M", "", "N1..6"},
                         {"UNT", "2", "0062", "0", "'", "M", "", "A1..14"},
                         {"UNZ", "1", "0036", "0", "+", "M", "", "N1..6"},
                         {"UNZ", "2", "0020", "0", "'", "M", "", "A1..14"},
                     });
  // The crosswalk below addresses this target's BEG, N1, PO1 and CTT records by their numeric
  // element ids. XmlSet also writes into this target, through its SIMPLE crosswalk.
  set.targetDefinition = X12Target();
  // REPEAT sits in the BEFORE COMMIT column of the first NAD row. The other NAD and LOC rows write
  // to the same N1_* destination. LIN/QTY 6060 names SUM2, and CNT 6066 reads @SUM2 into CTT 354,
  // so for the sample it pairs the quantities 12 and 3. The sample's LOC value DEPOT?:1 gives the
  // PART row a ':' that the release character keeps inside the element. DTM 2380 reaches
  // DATE(yyyymmdd) with the six-digit 310124.
  set.crosswalk = CrosswalkText(
      "NOEDIT", {
                    {"BGM", "1004", "BEG", "324", "KEEP1", "", "", ""},
                    {"BGM", "1001", "BEG", "92", "TRIM(SELF)", "", "", ""},
                    {"DTM", "2380", "BEG", "373", "DATE(yyyymmdd)", "Y", "", ""},
                    {"NAD/NAD", "3035", "N1_*", "98", "", "", "REPEAT", ""},
                    {"NAD/NAD", "3039", "N1_*", "93", "COPY(SELF/1/10)", "", "", ""},
                    {"NAD/NAD", "3164", "N1_*", "67", "UPPER(SELF)", "", "", ""},
                    {"NAD/LOC", "3225", "N1_*", "66", "PART(SELF/1/:)", "Y", "", ""},
                    {"LIN/LIN", "7140", "PO1", "350", "KEEP5", "", "", ""},
                    {"LIN/QTY", "6060", "PO1", "330", "SUM2", "", "", ""},
                    {"LIN/PRI", "5118", "PO1", "212", "CALC@SELF*1@2", "YX", "", ""},
                    {"CNT", "6066", "CTT", "354", "@SUM2", "YN", "", "SCT3"},
                    {"UNT", "0074", "CTT", "347", "IF@SELF=KEEP9:SKIP@ELSEVAL(x)", "", "", ""},
                });
  // UNA sets the service characters in their standard order: ':' component, '+' element, '.'
  // decimal, '?' release, a reserved space, and ''' terminator. No CR LF follows it, although
  // every later segment has one. BGM's PO?+1 and LOC's DEPOT?:1 escape a '+' and a ':' with the
  // release character. The second NAD has no LOC and the second LIN has no PRI, so each optional
  // segment is missing from one loop pass.
  set.sample =
      "UNA:+.? '"
      "UNB+UNOA:1+SENDER:ZZ+RECEIVER:ZZ+240131:1200+1'\r\n"
      "UNH+1+ORDERS:D:96A:UN'\r\n"
      "BGM+220+PO?+1+9'\r\n"
      "DTM+137:310124:101'\r\n"
      "NAD+BY+5412345000013::9++ACME'\r\n"
      "LOC+7+DEPOT?:1'\r\n"
      "NAD+SU+4012345500004::9'\r\n"
      "LIN+1++4000862141404:EN'\r\n"
      "QTY+21:12'\r\n"
      "PRI+AAA:1.50'\r\n"
      "LIN+2++4000862141411:EN'\r\n"
      "QTY+21:3'\r\n"
      "UNS+S'\r\n"
      "CNT+2:2'\r\n"
      "UNT+13+1'\r\n"
      "UNZ+1+1'\r\n";
  return set;
}

// ------------------------------------------------------------------ FIXED

inline FormatSet FixedSet() {
  FormatSet set;
  set.name = "fixed";
  set.sourceDefinition =
      DefinitionText("FIXED40",
                     {
                         {"1", "HDR", "", "M", "Header", "1", "4", "", "", "", ""},
                         {"2", "DTL", "", "O", "Detail", "999", "4", "", "", "", ""},
                         {"3", "TRL", "", "M", "Trailer", "1", "3", "", "", "", ""},
                     },
                     {
                         {"HDR", "1", "ORDNO", "10", "", "M", "", "A1..10", "KEEP1"},
                         {"HDR", "2", "ODATE", "8", "", "M", "", "D8"},
                         {"HDR", "3", "CUST", "12", "", "O", "", "A1..12"},
                         {"HDR", "4", "FLAG", "7", "", "O", "",
                          "PY??????"
                          "!N??????"},
                         {"DTL", "1", "ITEM", "15", "", "M", "", "A1..15"},
                         {"DTL", "2", "QTY", "7", "", "M", "", "N7", "SUM1"},
                         {"DTL", "3", "PRICE", "10", "", "O", "", "R10"},
                         {"DTL", "4", "UOM", "5", "", "O", "", "A1..5", "", "codes.csv"},
                         {"TRL", "1", "COUNT", "6", "", "M", "", "J6"},
                         {"TRL", "2", "TOTAL", "12", "", "O", "", "R12"},
                         {"TRL", "3", "FILL", "19", "", "O", "", ""},
                     });
  // This is the same TAB target as TabSet's, reached here through an EDIT crosswalk instead of
  // NOEDIT.
  set.targetDefinition = TabTarget();
  // Rows name source elements (ORDNO, QTY) rather than numbers, with no loop paths because this
  // definition has none. REVERSE(KEEP1) and CONCAT(KEEP1~...) read the KEEP1 that HDR ORDNO names
  // in its FORMULA column. @SUM1 on TRL TOTAL reads the SUM1 named by DTL QTY; the sample's
  // 0000012 and 0000003 add to 15, like the trailer's 000000015.00. Only the UOM row fills BEFORE
  // COMMIT, with DREPLACE(x/ /_), and its destination element is written UNIT@MEM.
  set.crosswalk = CrosswalkText(
      "EDIT",
      {
          {"HDR", "ORDNO", "ORDER", "NO", "TRIM(SELF)", "", "", ""},
          {"HDR", "ODATE", "ORDER", "DATE", "FDATE(SELF~yyyy-mm-dd)", "", "", ""},
          {"HDR", "CUST", "ORDER", "BUYER", "LSP(ZTRM(SELF))", "", "", ""},
          {"HDR", "FLAG", "ORDER", "CUR", "KEEP@IF@SELF=NULL:KEEP2(none)", "Y", "", ""},
          {"DTL", "ITEM", "LINE", "ITEM", "REVERSE(KEEP1)", "", "", ""},
          {"DTL", "QTY", "LINE", "QTY", "NMBR(SELF)|LZP", "", "", ""},
          {"DTL", "PRICE", "LINE", "PRICE", "TSGF(SELF)", "", "", ""},
          {"DTL", "UOM", "LINE", "UNIT@MEM", "POS(EA/SELF)", "YS", "DREPLACE(x/ /_)", ""},
          {"TRL", "COUNT", "END", "COUNT", "CONCAT(KEEP1~S~VAL(-)~C(SELF/1/3))", "", "", ""},
          {"TRL", "TOTAL", "END", "TOTAL", "@SUM1|GETLN(@KEEP1)", "Y", "", ""},
      });
  // Each line is exactly 40 characters, space-padded, then CR LF. ODATE 31012024 fills its 8
  // columns, CUST "ACME" is padded to 12, and the trailer's 000002 matches the two DTL lines. Both
  // DTL units name codes.csv, but CD.UOM lists only EA, so the second line's BX has no entry
  // there.
  set.sample =
      "HDRPO-000000131012024ACME        Y000001\r\n"
      "DTLWIDGET-0000001 00000120000001.50EA   \r\n"
      "DTLBOLT-2         00000030000010.00BX   \r\n"
      "TRL000002000000015.00                   \r\n";
  return set;
}

// -------------------------------------------------------------------- TAB

inline FormatSet TabSet() {
  FormatSet set;
  set.name = "tab";
  // LIN is both a loop row and its first member, and NTE is the second member, so an NTE is read
  // inside the LIN pass before it. CURRENCY lists three values, and the sample's EUR is also in
  // units.tra, which the crosswalk applies to it. HDR BUYER's FORMULA holds KEEP2=UPPER(SELF). NTE
  // TEXT names KEEP20.
  set.sourceDefinition =
      DefinitionText("TAB",
                     {
                         {"1", "HDR", "\t", "M", "Header", "1", "4", "", "", "", ""},
                         {"2", "LIN", "\t", "M", "Line loop", "999", "", "", "", "", "L"},
                         {"2", "LIN", "\t", "M", "Line", "1", "4", "", "LIN", "", ""},
                         {"3", "NTE", "\t", "O", "Note", "9", "1", "", "LIN", "", ""},
                         {"4", "TRL", "\t", "M", "Trailer", "1", "2", "", "", "", ""},
                     },
                     {
                         {"HDR", "1", "ORDERNO", "0", "\t", "M", "", "A1..10", "KEEP1"},
                         {"HDR", "2", "ORDERDATE", "0", "\t", "O", "", "D8"},
                         {"HDR", "3", "CURRENCY", "0", "\t", "O", "", "VEUR,USD,GBP"},
                         {"HDR", "4", "BUYER", "0", "\t", "O", "", "A1..35", "KEEP2=UPPER(SELF)"},
                         {"LIN", "1", "ITEM", "0", "\t", "M", "", "A1..20"},
                         {"LIN", "2", "QTY", "0", "\t", "M", "", "N1..9"},
                         {"LIN", "3", "PRICE", "0", "\t", "O", "", "R1..12"},
                         {"LIN", "4", "UNIT", "0", "\t", "O", "", "I2", "", "codes.csv"},
                         {"NTE", "1", "TEXT", "0", "\t", "O", "", "A1..80", "KEEP20"},
                         {"TRL", "1", "COUNT", "0", "\t", "M", "", "N1..6"},
                         {"TRL", "2", "TOTAL", "0", "\t", "O", "", "R1..15"},
                     });
  // This is the TAB target shared with FixedSet, here fed through a NOEDIT crosswalk with loop
  // paths.
  set.targetDefinition = TabTarget();
  // REPEAT sits in BEFORE COMMIT of the first LINE_* row, as on the EDIFACT set's N1_*. The last
  // row writes two records at once: the lists NOTE,END, (TEXT),(TOTAL) and [@SUM1],[EVAL(SELF+1)]
  // pair up item by item. Its COMMIT ends with RESET(KVARS,KEEP1,SUM1,COUNT), naming the KEEP1 and
  // SUM1 used above. GETID(L) on COUNT uses the same L as SETID(L) on UNIT.
  set.crosswalk = CrosswalkText(
      "NOEDIT",
      {
          {"HDR", "ORDERNO", "ORDER", "NO", "KEEP1", "", "", ""},
          {"HDR", "ORDERDATE", "ORDER", "DATE", "FDATE(SELF~yyyy-mm-dd)", "", "", ""},
          {"HDR", "CURRENCY", "ORDER", "CUR", "@units.tra", "", "", ""},
          {"HDR", "BUYER", "ORDER", "BUYER", "UPPER(SELF)", "H", "", ""},
          {"LIN/LIN", "ITEM", "LINE_*", "ITEM", "", "", "REPEAT", ""},
          {"LIN/LIN", "QTY", "LINE_*", "QTY", "SUM1", "", "", ""},
          {"LIN/LIN", "PRICE", "LINE_*", "PRICE", "CALC@SELF*1.1@2", "", "", ""},
          // Each pass keeps its own line only: without the reset every
          // "K" would keep every earlier instance again (output that
          // grows with the square of the lines, as the mapping says).
          {"LIN/LIN", "UNIT", "LINE_*", "UNIT", "SETID(L)", "K  RESET(CLEANTEMP)", "", ""},
          {"LIN/NTE", "TEXT", "NOTE", "TEXT", "CONCAT(KEEP1~S~VAL(-))", "KM", "", ""},
          {"TRL", "COUNT", "END", "COUNT", "GETID(L)|COUNTREC", "", "", ""},
          {"TRL", "TOTAL", "NOTE,END", "(TEXT),(TOTAL)", "[@SUM1],[EVAL(SELF+1)]",
           "T  RESET(KVARS,KEEP1,SUM1,COUNT)", "", "SCT5"},
      });
  // Fields are tab-separated after the record tag, one record per CR LF line. The NTE after the
  // first LIN gives one loop pass with a note and one without. The trailer's 2 and 15 match the
  // two LIN lines and their quantities, 12 + 3. The second line's BX has no CD.UNIT entry in
  // codes.csv; only EA has one.
  set.sample =
      "HDR\tPO-1\t31012024\tEUR\tAcme\r\n"
      "LIN\tWIDGET\t12\t1.50\tEA\r\n"
      "NTE\tfragile\r\n"
      "LIN\tBOLT\t3\t10\tBX\r\n"
      "TRL\t2\t15\r\n";
  return set;
}

// -------------------------------------------------------------------- XML

inline FormatSet XmlSet() {
  FormatSet set;
  set.name = "xml";
  // The separator column is '>' throughout. <orders> declares no elements and carries XMLREC=600
  // in RULE. Bare names (version, no, role, n) match attributes in the sample, and bracketed names
  // match child elements. <line> <qty> names SCT1 in its FORMULA column, the same name the
  // crosswalk reads as @SCT1. <order> no names KEEP1, which the crosswalk's <note> row reads.
  set.sourceDefinition =
      DefinitionText("XMLDTD",
                     {
                         {"1", "<?xml>", ">", "O", "Declaration", "1", "1", "", "", "", ""},
                         {"2", "<orders>", ">", "M", "Orders", "1", "0", "XMLREC=600", "", "", ""},
                         {"3", "<order>", ">", "M", "Order", "99", "4", "", "", "", ""},
                         {"4", "<party>", ">", "O", "Party", "9", "3", "", "", "", ""},
                         {"5", "<line>", ">", "O", "Line", "999", "4", "", "", "", ""},
                     },
                     {
                         {"<?xml>", "1", "version", "0", ">", "O", "", "A1..5"},
                         {"<order>", "1", "no", "0", ">", "M", "", "A1..10", "KEEP1"},
                         {"<order>", "2", "<id>", "0", ">", "O", "", "N1..10"},
                         {"<order>", "3", "<note>", "0", ">", "O", "", "A1..80"},
                         {"<order>", "4", "<date>", "0", ">", "O", "", "D8"},
                         {"<party>", "1", "role", "0", ">", "M", "", "VBY,SU"},
                         {"<party>", "2", "<name>", "0", ">", "O", "", "A1..35"},
                         {"<party>", "3", "<city>", "0", ">", "O", "", "A1..35"},
                         {"<line>", "1", "n", "0", ">", "O", "", "N1..6"},
                         {"<line>", "2", "<sku>", "0", ">", "M", "", "A1..20"},
                         {"<line>", "3", "<qty>", "0", ">", "M", "", "N1..9", "SCT1"},
                         {"<line>", "4", "<price>", "0", ">", "O", "", "R1..12"},
                     });
  // This X12 target is shared with EdifactSet, but here it is reached through the SIMPLE
  // crosswalk, which gives segments only.
  set.targetDefinition = X12Target();
  // SIMPLE rows leave DEST DATA ELEMENT empty and give a comma list of formulas for the target
  // segment instead. Two rows feed BEG, one feeds N1 and three feed PO1, while PO1 in X12Target
  // declares four elements. The <price> row commits with YS and the others with Y, except the
  // first.
  set.crosswalk = CrosswalkText(
      "SIMPLE", {
                    {"<order>", "<id>", "BEG", "", "KEEP3", "", "", ""},
                    {"<order>", "<note>", "BEG", "", "SELF,KEEP1,TODAY(yyyymmdd)", "Y", "", ""},
                    {"<party>", "<name>", "N1", "", "GETLEVEL,UPPER(SELF),@SFNAME", "Y", "", ""},
                    {"<line>", "<qty>", "PO1", "", "SELF,@SCT1,UPPER(SELF)", "Y", "", ""},
                    {"<line>", "<price>", "PO1", "", "TRIM(SELF)", "YS", "", ""},
                    {"<line>", "n", "PO1", "", "EVAL(SELF*2)", "Y", "", ""},
                });
  // The sample covers an XML declaration, an escaped entity (&amp;) in <note> and a CDATA section
  // holding B-2. It also has a self-closing <line n="2"/> without the <sku> and <qty> its
  // definition marks M. Its only <party> has role BY, one of the two listed values.
  set.sample =
      "<?xml version=\"1.0\"?>\r\n"
      "<orders>\r\n"
      "  <order no=\"PO-1\"><id>42</id><note>rush &amp; wrap</note><date>31012024</date>\r\n"
      "    <party role=\"BY\"><name>Acme</name><city>Springfield</city></party>\r\n"
      "    <line n=\"1\"><sku>W-1</sku><qty>12</qty><price>1.50</price></line>\r\n"
      "    <line n=\"2\"/>\r\n"
      "    <line n=\"3\"><sku><![CDATA[B-2]]></sku><qty>3</qty></line>\r\n"
      "  </order>\r\n"
      "</orders>\r\n";
  return set;
}

// Each call builds all five sets afresh, in the order x12, edifact, fixed, tab, xml. A new set
// must be added here for SetNamed to find it.
inline std::vector<FormatSet> AllSets() {
  return {X12Set(), EdifactSet(), FixedSet(), TabSet(), XmlSet()};
}

// The set of that name; aborts on a name no set has.
inline FormatSet SetNamed(std::string_view name) {
  // The vector returned by AllSets lives until the loop ends, and the matching set is returned by
  // copy. Each call builds every set's text, so code that needs a set repeatedly should keep the
  // result.
  for (FormatSet& set : AllSets()) {
    if (set.name == name) return set;
  }
  // %.*s with an explicit size prints the view correctly, since a string_view need not end in a
  // null character.
  std::fprintf(stderr, "no definition set named %.*s\n", static_cast<int>(name.size()),
               name.data());
  // Aborting instead of returning an empty FormatSet makes a misspelt name stop the process at
  // once rather than run with empty definitions.
  std::abort();
}

// The code list and translation table the sets name, written into the
// directory that serves as both table directories (the work directory
// unless another is named).
inline void WriteSupportFiles(const std::filesystem::path& dir = WorkDir()) {
  // Each line is CD.<element>.<n>, a code, a text and two more fields. The element names are those
  // of the definition rows that name codes.csv: 143, 98, 355, 1001, 3035, UNIT and UOM. Two rows
  // fill the fourth field: N1/N1 for ST and OBSOLETE for ZZ. Sample codes 850, ST, EA, BX, 220, BY
  // and SU have entries. BX has one only under 355, not under UNIT or UOM.
  WriteFile((dir / "codes.csv").string(),
            "CD.143.1,850,Purchase order,,\r\n"
            "CD.98.1,ST,Ship to,N1/N1,\r\n"
            "CD.98.2,BT,Bill to,,\r\n"
            "CD.355.1,EA,Each,,\r\n"
            "CD.355.2,BX,Box,,\r\n"
            "CD.355.3,ZZ,Retired,OBSOLETE,\r\n"
            "CD.1001.1,220,Order,,\r\n"
            "CD.3035.1,BY,Buyer,,\r\n"
            "CD.3035.2,SU,Supplier,,\r\n"
            "CD.UNIT.1,EA,Each,,\r\n"
            "CD.UOM.1,EA,Each,,\r\n");
  // Three TRCODE lines come first, then groups of three CODE lines: EA with EACH, BX with BOX, EUR
  // with 978, each closed by an empty CODE+. X12Set uses it through @units.tra on PO1 355 and
  // TabSet on CURRENCY, and the groups cover the sample values of both.
  WriteFile((dir / "units.tra").string(),
            "TRCODE+units.tra\r\nTRCODE1+Units\r\nTRCODE2+V1\r\n"
            "CODE+EA\r\nCODE+EACH\r\nCODE+\r\n"
            "CODE+BX\r\nCODE+BOX\r\nCODE+\r\n"
            "CODE+EUR\r\nCODE+978\r\nCODE+\r\n");
}

// One translation of `source` with the files of a set: the definitions and
// crosswalk already written under the set's name. Every file the run writes
// lies in the work directory; the error file is started afresh each time so
// that a long fuzzing session does not grow it without end.
class SetRunner {
 public:
  // set_ is a reference, so the FormatSet passed in must outlive the runner; Settings() reads its
  // name and ackSwitch on every call. Bind a named variable rather than a temporary.
  explicit SetRunner(const FormatSet& set) : set_(set) {
    // Uses the default WorkDir(), the directory Settings() gives for both TrnTabDir and StdTabDir.
    // A caller that points either elsewhere must write the support files there too.
    WriteSupportFiles();
    // The set's name yields distinct definition paths for each set. Every runner shares error.log,
    // map.txt, target.dat, codes.csv and units.tra in the work directory.
    sourceDefinition_ = WorkPath(set.name + "-source.for");
    targetDefinition_ = WorkPath(set.name + "-target.for");
    crosswalk_ = WorkPath(set.name + ".fil");
    // These are written once per runner, and Run rewrites only the source file. Changes to a
    // FormatSet's texts after construction therefore never reach the files on disk.
    WriteFile(sourceDefinition_, set.sourceDefinition);
    WriteFile(targetDefinition_, set.targetDefinition);
    WriteFile(crosswalk_, set.crosswalk);
  }

  // Builds new settings on each call. A caller may change the returned copy and pass it to
  // Run(source, settings). SourceFile is per set, while the error, map and target files have fixed
  // names.
  norq::RunSettings Settings() const {
    norq::RunSettings settings;
    settings.ackSwitch = set_.ackSwitch;
    settings.mapSwitch = 1;
    settings.ErrorFile = WorkPath("error.log");
    settings.AutoMapFile = WorkPath("map.txt");
    // The extension matters: the flattened XML lands beside the source.
    settings.SourceFile = WorkPath(set_.name + "-source.dat");
    settings.SourceMapFile = sourceDefinition_;
    settings.DestMapFile = targetDefinition_;
    settings.FilterFile = crosswalk_;
    settings.DestFile = WorkPath("target.dat");
    settings.TrnTabDir = WorkDir().string();
    settings.StdTabDir = WorkDir().string();
    settings.JobNum = "7";
    settings.IsaNum = "41";
    settings.ePartner = "";
    settings.ProjectCode = "FUZZ";
    return settings;
  }

  // settings: from Settings(), possibly changed by the caller.
  void Run(std::string_view source, const norq::RunSettings& settings) const {
    // Writes to whatever SourceFile the given settings name, so a caller that changes that path
    // still has its input where the engine will read it.
    WriteFile(settings.SourceFile, source);
    std::error_code ignored;
    // The error_code overload does not throw. A missing file, as on the first run, or a failed
    // removal is simply ignored.
    std::filesystem::remove(settings.ErrorFile, ignored);
    // A fresh engine: the separators one input leaves must not reach the
    // next, or a crash would not replay from its own input.
    norq::Engine engine;
    Guarded([&] {
      // The result string is only printed in verbose mode and never compared with anything here.
      const std::string result = engine.Translate(settings);
      if (Verbose()) std::fprintf(stderr, "result: %s\n", result.c_str());
    });
    if (Verbose()) {
      // At most the first 4000 characters of each file are shown. substr on a shorter string
      // returns the whole of it.
      std::fprintf(stderr, "--- error file\n%s\n--- target\n%s\n",
                   ReadFile(settings.ErrorFile).substr(0, 4000).c_str(),
                   ReadFile(settings.DestFile).substr(0, 4000).c_str());
    }
  }

  // Runs with this set's unmodified Settings().
  void Run(std::string_view source) const { Run(source, Settings()); }

 private:
  // Not owned. See the constructor for the lifetime this requires.
  const FormatSet& set_;
  // These paths are fixed at construction and copied into every RunSettings as SourceMapFile,
  // DestMapFile and FilterFile.
  std::string sourceDefinition_;
  std::string targetDefinition_;
  std::string crosswalk_;
};

}  // namespace fuzz
