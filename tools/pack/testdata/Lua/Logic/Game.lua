Game = {}
function Game.OnInitOK() end
return Game
