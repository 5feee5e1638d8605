-- The loop of arrays.pil: 66 rounds of 30,000 turns, each storing an element
-- of an array of 101 and adding it to a sum. (Whole numbers below 32,768
-- index the array: the lesson's subscripts are 16-bit.)
local a = {}
for k = 0, 100 do a[k] = 0 end
k = 0
s = 0
repeat
  i = 0
  repeat
    i = i + 1
    a[i % 100] = i
    s = s + a[i % 100]
  until not (i < 30000)
  k = k + 1
until not (k < 66)
