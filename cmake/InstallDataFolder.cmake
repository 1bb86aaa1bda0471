# cmake -DSOURCE=<repository> -DDESTINATION=<program folder> -P InstallDataFolder.cmake
# Puts the program's data folder beside the built program, as an installation would: everything
# the program reads at run time (the help pages, the template library, the framework packages it
# installs on the user's site) and the spam word database (not the corpus it is built from).
file(MAKE_DIRECTORY ${DESTINATION}/data/spamdb)
foreach(folder help library qorx)
  if(EXISTS ${SOURCE}/data/${folder})
    file(COPY ${SOURCE}/data/${folder} DESTINATION ${DESTINATION}/data)
  endif()
endforeach()
file(COPY ${SOURCE}/data/spamdb/spamdb.dat DESTINATION ${DESTINATION}/data/spamdb)
