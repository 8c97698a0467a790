# Copies the data tree's level pictures (FROM/levels) to TO/levels, where the page fetches each one
# when its level opens. A tree without levels copies nothing.
if(EXISTS ${FROM}/levels)
  file(COPY ${FROM}/levels DESTINATION ${TO})
endif()
