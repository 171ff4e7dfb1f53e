// Test support of the pb module (tests and the fuzz target): Lua helpers that run pb.encode and
// pb.decode both through their front ends (compiled fast path first) and through the general
// codec alone, and raise when the two answer differently. Test code only.
#pragma once

namespace bridge::pb {

// Defines the globals `general_decode`, `general_encode`, `fast_decoder(name)`,
// `fast_encoder(name)` (the compiled function of a type, false or nil), `same(a, b)` (deep
// equality, NaN equal to NaN), `decode_both(name, data)` -> t, err and `encode_both(name, t)`
// -> ok, bytes-or-error. Needs the global `pb` and the debug library.
inline constexpr const char kCodecCheckLua[] = R"LUA(
local function upvalue(f, want)
  for i = 1, 50 do
    local name, value = debug.getupvalue(f, i)
    if name == nil then break end
    if name == want then return value end
  end
  error('no upvalue ' .. want)
end
general_decode, general_encode = upvalue(pb.decode, 'decode'), upvalue(pb.encode, 'encode')
function fast_decoder(name) return upvalue(pb.decode, 'D')[name] end
function fast_encoder(name) return upvalue(pb.encode, 'E')[name] end
function same(a, b)
  if a == b then return true end
  if type(a) == 'number' and type(b) == 'number' then return a ~= a and b ~= b end
  if type(a) ~= 'table' or type(b) ~= 'table' then return false end
  if getmetatable(a) ~= getmetatable(b) then return false end
  for k, v in pairs(a) do if not same(v, rawget(b, k)) then return false end end
  for k in pairs(b) do if rawget(a, k) == nil then return false end end
  return true
end
local function show(v)
  if type(v) ~= 'table' then return tostring(v) end
  local parts = {}
  for k, x in pairs(v) do parts[#parts + 1] = tostring(k) .. '=' .. show(x) end
  table.sort(parts)
  return '{' .. table.concat(parts, ',') .. '}'
end
function decode_both(name, data)
  local t, err = pb.decode(name, data)
  local g, gerr = general_decode(name, data)
  if not same(t, g) or err ~= gerr then
    error(('decode %s differs: %s %s / %s %s'):format(name, show(t), tostring(err), show(g),
                                                     tostring(gerr)))
  end
  return t, err
end
function encode_both(name, t)
  local ok, s = pcall(pb.encode, name, t)
  local gok, gs = pcall(general_encode, name, t)
  if ok ~= gok or s ~= gs then
    error(('encode %s differs: %s %q / %s %q'):format(name, tostring(ok), tostring(s),
                                                      tostring(gok), tostring(gs)))
  end
  return ok, s
end
)LUA";

}  // namespace bridge::pb
