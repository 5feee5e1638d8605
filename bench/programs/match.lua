-- The loop of match.pil: each turn searches the sentence for "dog", which
-- fails, then for "mat", which matches, and keeps where the match lies.
b = "the cat sat on the mat"
n = 0
repeat
  local start, stop = string.find(b, "dog", 1, true)
  if not start then start, stop = string.find(b, "mat", 1, true) end
  matched = start ~= nil
  n = n + 1
until not (matched and n < 2000000)
