-- The loop of strings.pil: a substring, a concatenation and a comparison
-- each turn.
a = "abcdef"
n = 0
repeat
  b = a:sub(2, 4) .. "x"
  n = n + 1
until not (n < 2000000 and b == "bcdx")
