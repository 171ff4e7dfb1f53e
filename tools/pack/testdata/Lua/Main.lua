function Main()
  print("Main from a package")
end
