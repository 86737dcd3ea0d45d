local width = tex.dimen.textwidth
local total = width + missing_margin
tex.print(tostring(total))
