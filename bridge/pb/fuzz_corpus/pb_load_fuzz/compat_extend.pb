
‰
compat_extend.protocompatcompat.proto:-
ext_name.compat.Extendabled (	RextName:-
ext_list.compat.Extendablee (RextList