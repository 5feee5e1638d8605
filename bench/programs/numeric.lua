-- The numeric loop of numeric.pil: count to ten million.
n = 0
repeat
  n = n + 1
until not (n < 10000000)
