-- Objects the database tests call on the throwaway server.

CREATE TABLE partners (id integer PRIMARY KEY, name text, city text);
INSERT INTO partners VALUES (1, 'O''Brien', 'Cork'), (2, 'Smith', NULL), (3, 'Jones', '');

-- A function with input and output parameters.
CREATE FUNCTION add_tax(amount integer, rate integer, OUT total integer, OUT label text)
LANGUAGE sql AS $$ SELECT amount + amount * rate / 100, 'tax ' || rate || '%' $$;

-- A function with an input-output parameter.
CREATE FUNCTION bump(INOUT counter integer, IN step integer)
LANGUAGE sql AS $$ SELECT counter + step $$;

-- A procedure with an input and two input-output parameters.
CREATE PROCEDURE scale_value(IN factor integer, INOUT amount integer, INOUT note text)
LANGUAGE plpgsql AS $$
BEGIN
  amount := amount * factor;
  note := note || ' x' || factor;
END
$$;
