-- The warehouse's table of order lines, filled by the scenario LINESDB.
CREATE TABLE po_lines (
  po      TEXT NOT NULL,
  line_no INTEGER NOT NULL,
  qty     NUMERIC,
  uom     TEXT,
  price   NUMERIC,
  item    TEXT
);
