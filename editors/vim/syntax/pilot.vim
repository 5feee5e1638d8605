" Vim syntax file
" Language:    PILOT lessons as lectern runs them (plain .pil program text)
" Maintainer:  the lectern developers
"
" A line is [*label] op-code [modifiers] [(condition)] : operand. R: is a
" remark; T: (and a line that begins with ":", which goes on with the text
" of a T:) types text with $name, $(expression) and #colour markers; J:, U:,
" E: and L: take a label or a file name; the other statements take
" expressions. A line that is none of these is an op code error and shows as
" an error.
"
" To use it, copy syntax/pilot.vim and ftdetect/pilot.vim into ~/.vim (the
" same directories), or add this directory to 'runtimepath'; *.pil files
" then open as filetype pilot.

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syn case ignore

" Lowest priority: anything that does not begin a statement.
syn match pilotBadLine "^\s*\zs[^ *:].*$"

" The rows of a character pattern that a plain N: reads from the lines after
" it: "/" for a set pixel, "." for a clear one.
syn match pilotPatternRow "^\s*\zs[/.][/. ]*$"

" Labels: "*name" (letters and digits, six of them count) or "*" alone.
syn match pilotLabel "^\s*\*[a-z0-9]*" nextgroup=pilotRemark,pilotTypeOp,pilotJumpOp,pilotExprOp,pilotContinuation,pilotBadRest skipwhite
syn match pilotBadRest "[^ *:].*$" contained

" --- the statement heads -------------------------------------------------
" An op code, then modifier letters or digits, then a condition or the colon.
syn match pilotRemark "^\s*\zsr[yncehjsxpvior0-9]*\%(([^:]*)\)\=:.*$" contains=@Spell
syn match pilotRemark "r[yncehjsxpvior0-9]*\%(([^:]*)\)\=:.*$" contained contains=@Spell

syn match pilotTypeOp "^\s*\zst\ze[yncehjsxpvior0-9]*[(:]" nextgroup=pilotTypeMods,pilotTypeCond,pilotTypeColon
syn match pilotTypeOp "t\ze[yncehjsxpvior0-9]*[(:]" contained nextgroup=pilotTypeMods,pilotTypeCond,pilotTypeColon
syn match pilotTypeMods "[yncehjsxpvior0-9]\+" contained nextgroup=pilotTypeCond,pilotTypeColon
syn region pilotTypeCond matchgroup=pilotParen start="(" end="\ze:" contained contains=@pilotExpression nextgroup=pilotTypeColon
syn match pilotTypeColon ":" contained nextgroup=pilotText

syn match pilotJumpOp "^\s*\zs[jeul]\ze[yncehjsxpvior0-9]*[(:]" nextgroup=pilotJumpMods,pilotJumpCond,pilotJumpColon
syn match pilotJumpOp "[jeul]\ze[yncehjsxpvior0-9]*[(:]" contained nextgroup=pilotJumpMods,pilotJumpCond,pilotJumpColon
syn match pilotJumpMods "[yncehjsxpvior0-9]\+" contained nextgroup=pilotJumpCond,pilotJumpColon
syn region pilotJumpCond matchgroup=pilotParen start="(" end="\ze:" contained contains=@pilotExpression nextgroup=pilotJumpColon
syn match pilotJumpColon ":" contained nextgroup=pilotTarget skipwhite

syn match pilotExprOp "^\s*\zs[acdfgkmnpsvwx]\ze[yncehjsxpvior0-9]*[(:]" nextgroup=pilotExprMods,pilotExprCond,pilotExprColon
syn match pilotExprOp "[acdfgkmnpsvwx]\ze[yncehjsxpvior0-9]*[(:]" contained nextgroup=pilotExprMods,pilotExprCond,pilotExprColon
syn match pilotExprMods "[yncehjsxpvior0-9]\+" contained nextgroup=pilotExprCond,pilotExprColon
syn region pilotExprCond matchgroup=pilotParen start="(" end="\ze:" contained contains=@pilotExpression nextgroup=pilotExprColon
syn match pilotExprColon ":" contained nextgroup=pilotOperand

" A line that begins with ":" goes on with the text of the T: before it.
syn match pilotContinuation "^\s*\zs:" nextgroup=pilotText
syn match pilotContinuation ":" contained nextgroup=pilotText

" --- operands --------------------------------------------------------------
" T: text: ## and $$ are the characters, #n and $n colours, #\ nothing,
" $name and #name values, $(expression) a computed value.
syn match pilotText ".*$" contained contains=pilotLiteralMark,pilotColour,pilotValue,pilotEmbed,@Spell
syn match pilotLiteralMark "##\|\$\$\|[#$]\\" contained
syn match pilotColour "[#$][0-9][0-9]\=" contained
syn match pilotValue "[#$]\%(%[ab]\|[a-z][a-z0-9]*\$\=\)" contained
syn region pilotEmbed matchgroup=pilotValue start="\$(" end=")" contained oneline contains=@pilotExpression

" J:, U:, E:, L:: a label (@A, @P, @M and @- jump to the last A:, the next
" P: or M:, the last P:; #n to an offset; * to the last unnamed label), or a
" file name; U: and L: may name an entry label after a comma.
syn match pilotTarget "[^ ,].\{-}\ze\%(\s*,\|\s*$\)" contained nextgroup=pilotEntry
syn match pilotEntry "\s*,.*$" contained contains=pilotTarget

syn match pilotOperand ".*$" contained contains=@pilotExpression

" --- expressions -----------------------------------------------------------
syn cluster pilotExpression contains=pilotString,pilotNumber,pilotFunction,pilotSystem,pilotOperator,pilotNested
syn region pilotString start=+"+ end=+"+ end="$" contained oneline
syn match pilotNumber "\<[0-9]\+\%(\.[0-9]*\)\=\|\.[0-9]\+" contained
syn match pilotOperator "!!\|<>\|<=\|>=\|[-+*/%=<>&!^~]" contained
" After the operators: "%" followed by one of these letters is a value.
syn match pilotSystem "%\%(len\|[abmnlexyrc]\)" contained
syn region pilotNested matchgroup=pilotParen start="(" end=")" contained oneline contains=@pilotExpression
" The 46 built-in functions: three letters, then a blank or "(".
syn match pilotFunction "\<\%(abs\|key\|rnd\|chr\|asc\|len\|str\|flo\|int\|fix\|cap\|rsp\|mem\|sin\|pek\|aux\)\ze[ (]" contained
syn match pilotFunction "\<\%(cos\|atn\|log\|lne\|exp\|sqr\|sgn\|inp\|tim\|clk\|xcr\|ycr\|xpx\|ypx\|mod\|spc\)\ze[ (]" contained
syn match pilotFunction "\<\%(sfl\|vfn\|vst\|seg\|off\|fiz\|tsp\|pnt\|lwr\|dec\|wrd\|bwa\|swp\|ins\)\ze[ (]" contained

" --- colours ---------------------------------------------------------------
hi def link pilotBadLine      Error
hi def link pilotBadRest      Error
hi def link pilotPatternRow   Constant
hi def link pilotLabel        Label
hi def link pilotRemark       Comment
hi def link pilotTypeOp       Statement
hi def link pilotJumpOp       Statement
hi def link pilotExprOp       Statement
hi def link pilotTypeMods     Type
hi def link pilotJumpMods     Type
hi def link pilotExprMods     Type
hi def link pilotTypeColon    Delimiter
hi def link pilotJumpColon    Delimiter
hi def link pilotExprColon    Delimiter
hi def link pilotContinuation Delimiter
hi def link pilotParen        Delimiter
hi def link pilotLiteralMark  SpecialChar
hi def link pilotColour       PreProc
hi def link pilotValue        Identifier
hi def link pilotTarget       Label
hi def link pilotString       String
hi def link pilotNumber       Number
hi def link pilotSystem       Identifier
hi def link pilotOperator     Operator
hi def link pilotFunction     Function

let b:current_syntax = "pilot"

let &cpo = s:cpo_save
unlet s:cpo_save
