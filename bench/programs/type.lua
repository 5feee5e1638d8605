-- The loop of type.pil: a million lines of text, each with a number in it,
-- written where nobody sees them.
local out = io.open("/dev/null", "w")
n = 0
repeat
  out:write("Line ", n, " of the lesson\r\n")
  n = n + 1
until not (n < 1000000)
out:close()
