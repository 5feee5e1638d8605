-- The loop of calls.pil: a routine that counts, called two million times.
n = 0
local function step() n = n + 1 end
repeat
  step()
until not (n < 2000000)
