console.log("same bytes");
