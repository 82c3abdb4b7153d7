import { createApp } from 'vue'
import '../shared/tokens.css'
import '../shared/windowPage.css'
import './board.css'
import Board from './Board.vue'
import { installErrorReporter } from '../shared/errorReporter'

const app = createApp(Board)
installErrorReporter(app, 'board')
app.mount('#app')
