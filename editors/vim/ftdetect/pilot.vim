au BufRead,BufNewFile *.pil,*.PIL setfiletype pilot
