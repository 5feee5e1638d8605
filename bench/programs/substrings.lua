-- The loop of substrings.pil: the first 30 characters of a sentence taken one
-- at a time and put in front of a growing text, 40,000 times.
a = "the quick brown fox jumps over the dog"
k = 0
repeat
  i = 0
  b = ""
  repeat
    i = i + 1
    b = string.sub(a, i, i) .. b
  until not (i < 30)
  k = k + 1
until not (k < 40000)
