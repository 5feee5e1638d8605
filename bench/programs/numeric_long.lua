-- The numeric loop of numeric_long.pil: count to ten million.
count = 0
repeat
  count = count + 1
until not (count < 10000000)
