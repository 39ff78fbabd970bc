-- The run database of the scenario runner, for PostgreSQL. A partner whose file
-- names a run database in "DBSERV+" keeps its counters here, and every job
-- of it leaves a row in Edi_Log and its keyword values and error records in
-- EDI_Keywords and EDI_Errors.
--
--   psql -d <database> -f runner/sql/postgresql.sql
--
-- Values are stored as text as the runner hands them over; only the
-- counters are numbers, since the runner advances them in SQL.

-- One row per partner; the runner adds it at the partner's first job.
CREATE TABLE IF NOT EXISTS EDI_Counters (
  BusinessPartner VARCHAR(255) NOT NULL PRIMARY KEY,
  TransactionCount INTEGER NOT NULL DEFAULT 0,
  ISACount INTEGER NOT NULL DEFAULT 0
);

-- One row per job.
CREATE TABLE IF NOT EXISTS Edi_Log (
  TransactionID VARCHAR(20),
  TransactionTime VARCHAR(40),
  Scenario TEXT,
  SourceLink TEXT,
  SourceFile TEXT,
  SourceMessage TEXT,
  Crosswalk TEXT,
  TargetMessage TEXT,
  TargetFile TEXT,
  TargetLink TEXT,
  BusinessPartner VARCHAR(255),
  SourceRecords VARCHAR(20),
  SourceErrors VARCHAR(20),
  TargetRecords VARCHAR(20),
  TargetErrors VARCHAR(20),
  ACKRefsource TEXT,
  ACKRefTarget TEXT
);

-- ST: "S" for the source translation, "T" for the check of the target.
CREATE TABLE IF NOT EXISTS EDI_Keywords (
  BusinessPartner VARCHAR(255),
  TransactionID VARCHAR(20),
  ST VARCHAR(1),
  KeywordValue TEXT
);

CREATE TABLE IF NOT EXISTS EDI_Errors (
  BusinessPartner VARCHAR(255),
  TransactionID VARCHAR(20),
  ST VARCHAR(1),
  RecordNumber VARCHAR(20),
  ErrorCode VARCHAR(20),
  LoopID TEXT,
  SegmentID TEXT,
  ElementID TEXT,
  ElementValue TEXT
);
